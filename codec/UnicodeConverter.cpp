#include "codec/UnicodeConverter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "codec/AsciiRuns.h"
#include "codec/CodeUnits.h"
#include "codec/UnicodeBlocks.h"

namespace kakuren {

namespace {

// UTF-8 is read and written four bytes at a time as a number with its first byte lowest.
std::uint32_t LittleEndian(std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(word);
    return word;
}

// Whether the next units are ASCII, as a cheap look before a run of vector blocks.
bool AsciiAhead(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return (word & 0x8080808080808080) == 0;
}
bool AsciiAhead(const char16_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return (word & 0xFF80FF80FF80FF80) == 0;
}

}  // namespace

template <typename Unit>
UnicodeConverter<Unit>::UnicodeConverter(const TextConverter& converter, OnInvalid onInvalid)
    : m_converter(converter),
      m_tables(GetCp932Tables()),
      m_onInvalid(onInvalid),
      m_entries(static_cast<Entry*>(std::calloc(0x10000, sizeof(Entry)))) {
    if (!m_entries) throw std::bad_alloc();
    BuildPage(0);
    bool asciiToAscii = true;
    for (char32_t c = 0; c < 0x80; ++c) {
        const Entry entry = m_entries[c];
        const auto unit = static_cast<std::uint32_t>(static_cast<Unit>(entry));
        asciiToAscii &= Count(entry) == 1 && unit < 0x80;
        m_ascii[c] = static_cast<std::uint8_t>(unit);
    }
    // The vector blocks need the processor that the converter's kernel needs.
    if (asciiToAscii) m_asciiKernel = converter.kernel();
    if (converter.kernel() == ConvertKernel::Avx512Vbmi) {
        if constexpr (sizeof(Unit) == 2)
            PrepareBlocks();
        else
            m_blocksLater = blocks::HasUtf8Blocks();
    }
}

template <typename Unit>
std::int32_t UnicodeConverter<Unit>::OutputOf(Entry entry) {
    const std::uint32_t count = Count(entry);
    if (count == 0 || count > kMaxCount) return -1;
    Unit spelled[kMaxCount];
    for (std::uint32_t k = 0; k < count; ++k)
        spelled[k] = static_cast<Unit>(entry >> (8 * sizeof(Unit) * k));
    const units::Step step = units::Decode(spelled, count);
    return step.kind == units::Step::Kind::Ok && step.length == count && step.cp < 0x10000
               ? static_cast<std::int32_t>(step.cp)
               : -1;
}

// Every page made now, each given its kind; the pages with the most characters that change
// are converted in registers.
template <typename Unit>
void UnicodeConverter<Unit>::PrepareBlocks() {
    using blocks::Tables;
    auto tables = std::make_unique<Tables>();
    std::array<int, 256> changes{};
    for (std::uint32_t page = 0; page < 256; ++page) {
        if (m_entries[page << 8] == 0) BuildPage(page);
        std::uint8_t kind = Tables::kItself;
        for (std::uint32_t c = page << 8; c < (page + 1) << 8; ++c) {
            const std::int32_t output = OutputOf(m_entries[c]);
            if (output < 0) {
                kind = Tables::kStop;
                break;
            }
            if (static_cast<std::uint32_t>(output) != c) {
                kind = Tables::kLookUp;
                ++changes[page];
            }
        }
        tables->kind[page] = kind;
    }
    // A page with a change or two, such as the kanji page that holds 仝, stays a page of
    // units that are their own output, its changes exceptions, while there is room for them.
    int exceptions = 0;
    for (std::uint32_t page = 0; page < 256; ++page) {
        if (tables->kind[page] != Tables::kLookUp || changes[page] > 2 ||
            exceptions + changes[page] > Tables::kExceptions)
            continue;
        for (std::uint32_t c = page << 8; c < (page + 1) << 8; ++c) {
            if (static_cast<std::uint32_t>(OutputOf(m_entries[c])) != c)
                tables->exceptions[exceptions++] = static_cast<char16_t>(c);
        }
        tables->kind[page] = Tables::kItself;
        changes[page] = 0;
    }
    // Unused places repeat the first exception, or hold U+0000: a unit that matches one is
    // only looked up once more, and gets the same output.
    for (int k = exceptions; k < Tables::kExceptions; ++k)
        tables->exceptions[k] = exceptions > 0 ? tables->exceptions[0] : u'\0';
    for (int k = 0; k < Tables::kPages; ++k) {
        int best = -1;
        for (int page = 0; page < 256; ++page) {
            if (tables->kind[page] == Tables::kLookUp &&
                (best < 0 || changes[page] > changes[best]))
                best = page;
        }
        if (best < 0) break;
        tables->kind[best] = static_cast<std::uint8_t>(k + 1);
        for (int i = 0; i < 256; ++i)
            tables->pages[k][i] = static_cast<char16_t>(OutputOf(m_entries[(best << 8) | i]));
    }
    m_blocks = std::move(tables);
}

template <typename Unit>
void UnicodeConverter<Unit>::BuildPage(std::uint32_t page) {
    const std::uint32_t first = page << 8;
    // Most pages, every page of kanji among them, hold no character that a key converts nor a
    // surrogate: each of their characters is its own output, made without reading the table
    // of codes, which a short text on many pages otherwise spent much of its time on.
    if (m_tables.convertedOnPage[page] == 0 && (page < 0xD8 || page > 0xDF)) {
        for (std::uint32_t c = first; c < first + 256; ++c) m_entries[c] = ItselfEntry(c);
        return;
    }
    for (std::uint32_t c = first; c < first + 256; ++c) {
        Unit units[8] = {};
        Unit* o = units;
        const std::uint16_t code = m_tables.encode[c];
        std::uint32_t count;
        if (c >= 0xD800 && c <= 0xDFFF) {
            count = kWholeOther;  // no character: the way of the units takes it
        } else if (code == Cp932Tables::kKept || !IsCodeSetCode(code)) {
            // Kept aside, or bytes that no key converts and that decode back to the character
            // (the tables hold no other; the twins and the two unshown codes are members).
            o = units::Append(o, c);
            count = static_cast<std::uint32_t>(o - units);
        } else {
            std::uint8_t converted[2];
            const std::size_t n = m_converter.ConvertCharacter(code, converted);
            if (units::DecodeCp932(m_tables, converted, n, false, o) != n) {
                count = kByBytes;
            } else {
                count = static_cast<std::uint32_t>(o - units);
                if (count > kMaxCount) count = kWholeOther;
            }
        }
        Entry entry = count << kCountShift;
        if (count <= kMaxCount) {
            entry = (count + 1) << kCountShift;
            for (std::uint32_t k = 0; k < count; ++k)
                entry |= static_cast<Entry>(units[k]) << (8 * sizeof(Unit) * k);
        }
        m_entries[c] = entry;
    }
}

// Converts the pending bytes and appends them, decoded. A run of bytes goes on until a kept
// character or the end of the text, and is decoded as one: a lead byte that ends a block is
// held back for the byte that the next block begins with.
template <typename Unit>
Unit* UnicodeConverter<Unit>::Flush(Unit* o, bool endOfRun) {
    if (m_pending == 0 && (m_held == 0 || !endOfRun)) return o;
    const auto r =
        m_converter.Convert(m_bytes.data(), m_pending, true, m_converted.data() + m_held);
    const std::size_t n = m_held + r.written;
    const std::size_t decoded = units::DecodeCp932(m_tables, m_converted.data(), n, endOfRun, o);
    m_held = n - decoded;
    if (m_held != 0) m_converted[0] = m_converted[n - 1];
    m_pending = 0;
    return o;
}

// The vector blocks are tried at most once every 32 units, never for each character: in
// Japanese text a branch on every ASCII character would be mispredicted at every change.
template <typename Unit>
std::size_t UnicodeConverter<Unit>::ConvertReady(const Unit* source, std::size_t size,
                                                 std::size_t p, Unit*& out) {
    Unit* o = out;
    const Entry* const entries = m_entries.get();
    if constexpr (sizeof(Unit) == 1) {
        // Four bytes read at once; the last three bytes, and anything but well-formed
        // characters of up to three bytes, the general way.
        while (size - p >= 4) {
            if (m_asciiKernel != ConvertKernel::Portable && size - p >= 64 &&
                AsciiAhead(source + p)) {
                const std::size_t done =
                    ascii::ConvertRun(m_asciiKernel, m_ascii, source + p, size - p, o);
                p += done;
                o += done;
                if (size - p < 4) break;
            }
            if (m_blocks && size - p >= 64) {
                p += blocks::ConvertUtf8(*m_blocks, entries, source + p, size - p, o);
                if (size - p < 4) break;
            }
            const std::size_t stop = std::min(size - 3, p + 32);
            while (p < stop) {
                std::uint32_t w;
                std::memcpy(&w, source + p, 4);
                w = LittleEndian(w);
                char32_t c;
                std::size_t length;
                if ((w & 0x80) == 0) {
                    c = w & 0x7F;
                    length = 1;
                } else if ((w & 0xC0C0F0) == 0x8080E0) {
                    c = (w & 0x0F) << 12 | (w & 0x3F00) >> 2 | (w & 0x3F0000) >> 16;
                    // Overlong, or a surrogate.
                    if (c < 0x800 || (c & 0xF800) == 0xD800) break;
                    length = 3;
                } else if ((w & 0xC0E0) == 0x80C0) {
                    c = (w & 0x1F) << 6 | (w & 0x3F00) >> 8;
                    if (c < 0x80) break;  // overlong
                    length = 2;
                } else {
                    break;
                }
                const Entry entry = entries[c];
                const std::uint32_t count = Count(entry);
                if (count > kMaxCount) {
                    if (entry != 0) break;
                    BuildPage(c >> 8);
                    continue;
                }
                // All of the entry's bytes at once; only `count` of them are kept.
                const Entry bytes = LittleEndian(entry);
                std::memcpy(o, &bytes, 4);
                o += count;
                p += length;
            }
            if (p < stop) break;
        }
    } else {
        while (p < size) {
            if (size - p >= 64) {
                std::size_t done = 0;
                if (m_blocks) {
                    done = blocks::ConvertUtf16(*m_blocks, entries, source + p, size - p, o);
                } else if (m_asciiKernel != ConvertKernel::Portable && AsciiAhead(source + p)) {
                    done = ascii::ConvertRun(m_asciiKernel, m_ascii, source + p, size - p, o);
                }
                p += done;
                o += done;
            }
            // One unit out for one in, the common case; surrogates and the rest the general
            // way.
            const std::size_t stop = std::min(size, p + 32);
            while (p < stop) {
                const Entry entry = entries[source[p]];
                if (Count(entry) != 1) {
                    if (entry != 0) break;
                    BuildPage(source[p] >> 8);
                    continue;
                }
                *o++ = static_cast<char16_t>(entry);
                ++p;
            }
            if (p < stop) break;
        }
    }
    out = o;
    return p;
}

template <typename Unit>
typename UnicodeConverter<Unit>::Result UnicodeConverter<Unit>::Convert(const Unit* source,
                                                                        std::size_t size,
                                                                        bool final, Unit* out) {
    if (m_blocksLater) {
        m_seen += size;
        if (m_seen >= kBlocksAfter) {
            PrepareBlocks();
            m_blocksLater = false;
        }
    }
    const std::uint16_t* encode = m_tables.encode.data();
    Unit* o = out;
    std::size_t p = 0;
    while (p < size) {
        if (m_pending == 0 && m_held == 0) {
            p = ConvertReady(source, size, p, o);
            if (p == size) break;
        }
        // One character the general way: through its bytes, with those waiting before it.
        if (m_pending >= kBlock) o = Flush(o, false);
        const Unit u = source[p];
        char32_t cp = u;
        std::size_t length = 1;
        // ASCII, and in UTF-16 the rest of the BMP, are characters of one unit.
        if (u >= 0x80 && (sizeof(Unit) == 1 || (u >= 0xD800 && u <= 0xDFFF))) {
            const units::Step step = units::Decode(source + p, size - p);
            if (step.kind == units::Step::Kind::Truncated && !final) break;
            if (step.kind != units::Step::Kind::Ok) {
                o = Flush(o, true);
                if (m_onInvalid == OnInvalid::Stop) {
                    return {p, static_cast<std::size_t>(o - out), true, step.length,
                            step.kind == units::Step::Kind::Truncated};
                }
                o = units::Append(o, units::kReplacement);
                p += step.length;
                continue;
            }
            cp = step.cp;
            length = step.length;
        }
        const std::uint16_t code = cp < 0x10000 ? encode[cp] : Cp932Tables::kKept;
        if (code == Cp932Tables::kKept) {
            o = Flush(o, true);
            o = std::copy(source + p, source + p + length, o);
        } else {
            if (code > 0xFF) m_bytes[m_pending++] = static_cast<std::uint8_t>(code >> 8);
            m_bytes[m_pending++] = static_cast<std::uint8_t>(code);
            // Back to the ready entries as soon as the bytes waiting stand on their own.
            if ((At(cp) >> kCountShift) != kByBytes) o = Flush(o, false);
        }
        p += length;
    }
    o = Flush(o, final);
    return {p, static_cast<std::size_t>(o - out), false, 0, false};
}

template class UnicodeConverter<std::uint8_t>;
template class UnicodeConverter<char16_t>;

namespace {

template <typename Unit, typename String>
String ConvertWhole(const TextConverter& converter, const Unit* text, std::size_t size) {
    UnicodeConverter<Unit> pipeline(converter, OnInvalid::Replace);
    String result(UnicodeConverter<Unit>::MaxOutput(size), '\0');
    const auto r = pipeline.Convert(text, size, true, reinterpret_cast<Unit*>(result.data()));
    result.resize(r.written);
    return result;
}

}  // namespace

std::string ConvertUnicodeText(const TextConverter& converter, std::string_view utf8) {
    return ConvertWhole<std::uint8_t, std::string>(
        converter, reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
}

std::u16string ConvertUnicodeText(const TextConverter& converter, std::u16string_view utf16) {
    return ConvertWhole<char16_t, std::u16string>(converter, utf16.data(), utf16.size());
}

std::size_t ConvertUnicodeText(const TextConverter& converter, std::u16string_view utf16,
                               char16_t* out) {
    Utf16Converter pipeline(converter, OnInvalid::Replace);
    return pipeline.Convert(utf16.data(), utf16.size(), true, out).written;
}

}  // namespace kakuren
