/*
 * Sets a table to its keyless state and counts the entries whose cipher equals their plain value.
 */
#include "CodeTable.h"

namespace kakuren {

void CCodeTable::Reset() {
    // Cipher 0 marks an entry unassigned, so HasKey is false afterwards.
    for (int i = 0; i < BYTE_PAIR_COUNT; ++i) m_bytePairs[i] = {BytePlainAt(i), 0};
    for (int i = 0; i < WORD_PAIR_COUNT; ++i) m_wordPairs[i] = {WordPlainAt(i), 0};
}

int CountFixedPoints(const CCodeTable& table) {
    int count = 0;
    // A true comparison adds 1, a false one 0.
    for (const ByteCodePair& pair : table.m_bytePairs) count += pair.cipher == pair.plain;
    for (const WordCodePair& pair : table.m_wordPairs) count += pair.cipher == pair.plain;
    return count;
}

}  // namespace kakuren
