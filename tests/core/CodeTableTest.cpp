#include <gtest/gtest.h>

#include "CodeTable.h"

using kakuren::CCodeTable;

TEST(CodeTable, NewTableHasNoKey) {
    CCodeTable table;
    EXPECT_FALSE(table.HasKey());
}
