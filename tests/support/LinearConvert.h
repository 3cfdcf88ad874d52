// The conversion as a plain scan with linear searches in position order: slow, but simple
// enough to trust, so the fast lookup maps are checked against it (and timed next to it). It
// tells characters apart by the code page oracle, not by core's own byte classes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "tests/support/CodePageOracle.h"

namespace kakuren::oracle {

inline std::string LinearConvert(const CCodeTable& table, std::string_view source,
                                 ConvertDirection direction) {
    const bool toCipher = direction == ConvertDirection::ToCipher;
    std::string result;
    const std::size_t n = source.size();
    std::size_t p = 0;
    while (p < n) {
        const auto b = static_cast<std::uint8_t>(source[p]);
        if (IsLead(b)) {
            if (p + 1 == n) {
                result += static_cast<char>(b);
                break;
            }
            const auto t = static_cast<std::uint8_t>(source[p + 1]);
            p += 2;
            const std::uint32_t code = std::uint32_t{b} << 8 | t;
            // 0x817F and 0x837F belong to the code set, so they are looked up even though
            // 0x7F is no trail byte; every other pair with a bad trail byte is copied.
            if (!IsWordMember(code)) {
                result += static_cast<char>(b);
                result += static_cast<char>(t);
                continue;
            }
            for (const WordCodePair& pair : table.m_wordPairs) {
                if ((toCipher ? pair.plain : pair.cipher) == code) {
                    const std::uint32_t v = toCipher ? pair.cipher : pair.plain;
                    result += static_cast<char>((v >> 8) & 0xFF);
                    result += static_cast<char>(v & 0xFF);
                    break;
                }
            }
        } else if (KindOf(b) == ByteKind::Member) {
            for (const ByteCodePair& pair : table.m_bytePairs) {
                if ((toCipher ? pair.plain : pair.cipher) == b) {
                    result += static_cast<char>(toCipher ? pair.cipher : pair.plain);
                    break;
                }
            }
            ++p;
        } else {
            result += static_cast<char>(b);
            ++p;
        }
    }
    return result;
}

}  // namespace kakuren::oracle
