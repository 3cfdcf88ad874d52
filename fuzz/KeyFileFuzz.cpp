// The key file reader on any bytes: it refuses in words and leaves the key in force alone, or
// it loads a valid key that writes back as the very bytes it came from.
#include <cstring>

#include "FuzzSupport.h"
#include "keyfile/KeyFile.h"

namespace {

using namespace kakuren;

bool SameTable(const CCodeTable& a, const CCodeTable& b) {
    for (int k = 0; k < CCodeTable::BYTE_PAIR_COUNT; ++k)
        if (a.m_bytePairs[k].plain != b.m_bytePairs[k].plain ||
            a.m_bytePairs[k].cipher != b.m_bytePairs[k].cipher)
            return false;
    for (int k = 0; k < CCodeTable::WORD_PAIR_COUNT; ++k)
        if (a.m_wordPairs[k].plain != b.m_wordPairs[k].plain ||
            a.m_wordPairs[k].cipher != b.m_wordPairs[k].cipher)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CCodeTable& before = fuzz::FixedKey(0).table;
    CCodeTable table;
    table.m_bytePairs = before.m_bytePairs;
    table.m_wordPairs = before.m_wordPairs;

    const KeyFileStatus status = DecodeKey(data, size, table);
    if (!status.ok()) {
        FUZZ_CHECK(!DescribeEnglish(status, "CODE.TBL").empty());
        FUZZ_CHECK(!DescribeJapanese(status, "CODE.TBL").empty());
        FUZZ_CHECK(SameTable(table, before));
        FUZZ_CHECK((status.code == KeyFileStatus::Code::TooShort) == (size < KEY_FILE_SIZE));
        if (status.code != KeyFileStatus::Code::TooShort) {
            FUZZ_CHECK(status.code == KeyFileStatus::Code::BadValue ||
                       status.code == KeyFileStatus::Code::Duplicate);
            FUZZ_CHECK(status.entry >= 0 &&
                       status.entry < CCodeTable::BYTE_PAIR_COUNT + CCodeTable::WORD_PAIR_COUNT);
        }
    } else {
        FUZZ_CHECK(size >= KEY_FILE_SIZE);
        const KeyBytes written = EncodeKey(table);
        FUZZ_CHECK(std::memcmp(written.data(), data, KEY_FILE_SIZE) == 0);
        if (table.HasKey()) {
            FUZZ_CHECK(fuzz::IsPermutationKey(table));
        } else {
            // All zero bytes: no key.
            for (std::size_t i = 0; i < KEY_FILE_SIZE; ++i) FUZZ_CHECK(data[i] == 0);
            CCodeTable empty;
            FUZZ_CHECK(SameTable(table, empty));
        }
    }

    // The other way: every valid key, written, is read back as itself.
    fuzz::InputRandom random(data, size);
    CCodeTable key;
    fuzz::ShuffledKey(key, random);
    const KeyBytes bytes = EncodeKey(key);
    CCodeTable read;
    FUZZ_CHECK(DecodeKey(bytes.data(), bytes.size(), read).ok());
    FUZZ_CHECK(SameTable(read, key));
    return 0;
}
