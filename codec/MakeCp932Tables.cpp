// Writes the lookup tables of code page 932 as C++ source, by asking glibc's iconv ("CP932")
// about every character at build time, so that a program starts without asking it 130,000
// questions. The codec's tests ask iconv again at test time and compare.
//
//   kakuren-make-cp932-tables OUTPUT.cpp
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "codec/Cp932Tables.h"
#include "core/CodeSet.h"

namespace kakuren {
namespace {

// One iconv conversion descriptor, closed with the object.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("code page 932 is not available: iconv_open(\"") +
                                     to + "\", \"" + from + "\"): " + std::strerror(errno));
        }
    }
    ~Iconv() { iconv_close(m_cd); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts the whole of in, from a fresh state. Returns the number of bytes written to out,
    // or -1 if iconv failed or left input unconverted.
    int Run(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in));
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = inSize;
        std::size_t ol = outSize;
        const std::size_t r = iconv(m_cd, &ip, &il, &op, &ol);
        if (r == static_cast<std::size_t>(-1) || il != 0) return -1;
        // Flush any shift state (CP932 has none, but the call is cheap and correct).
        if (iconv(m_cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return -1;
        return static_cast<int>(outSize - ol);
    }

    // Whether the input ends inside a character (EINVAL).
    bool EndsInsideCharacter(const std::uint8_t* in, std::size_t inSize) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in));
        std::uint8_t out[16];
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = inSize;
        std::size_t ol = sizeof out;
        const std::size_t r = iconv(m_cd, &ip, &il, &op, &ol);
        return r == static_cast<std::size_t>(-1) && errno == EINVAL;
    }

private:
    iconv_t m_cd;
};

char32_t LoadUtf32LE(const std::uint8_t* p) {
    return char32_t{p[0]} | char32_t{p[1]} << 8 | char32_t{p[2]} << 16 | char32_t{p[3]} << 24;
}

// The one character that iconv decodes from the given bytes, or kUndecodable.
std::uint16_t DecodeOne(Iconv& decoder, const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t out[16];
    const int n = decoder.Run(bytes, size, out, sizeof out);
    if (n != 4) return Cp932Tables::kUndecodable;
    const char32_t c = LoadUtf32LE(out);
    // All of CP932 lies in the BMP; the two sentinels are noncharacters that it never yields.
    if (c >= 0xFFFE) return Cp932Tables::kUndecodable;
    return static_cast<std::uint16_t>(c);
}

std::unique_ptr<Cp932Tables> BuildTables() {
    auto t = std::make_unique<Cp932Tables>();
    Iconv decoder("UTF-32LE", "CP932");
    Iconv encoder("CP932", "UTF-32LE");

    // Bytes to text.
    for (int b = 0; b < 0x100; ++b) {
        const std::uint8_t byte[1] = {static_cast<std::uint8_t>(b)};
        const std::uint16_t c = DecodeOne(decoder, byte, 1);
        if (c == Cp932Tables::kUndecodable && decoder.EndsInsideCharacter(byte, 1))
            t->decodeByte[b] = Cp932Tables::kLeadByte;
        else
            t->decodeByte[b] = c;
    }
    for (int code = 0; code < 0x10000; ++code) {
        t->decodePair[code] = Cp932Tables::kUndecodable;
        if (t->decodeByte[code >> 8] != Cp932Tables::kLeadByte) continue;
        const std::uint8_t pair[2] = {static_cast<std::uint8_t>(code >> 8),
                                      static_cast<std::uint8_t>(code)};
        t->decodePair[code] = DecodeOne(decoder, pair, 2);
    }

    // Text to bytes: only what decodes back to the same character (which leaves out the
    // characters that CP932 maps one way only, U+00A5 -> 0x5C and the like).
    for (char32_t c = 0; c < 0x10000; ++c) {
        t->encode[c] = Cp932Tables::kKept;
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // not characters; UTF-8 never yields them
        const std::uint8_t in[4] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                    0, 0};
        std::uint8_t out[16];
        const int n = encoder.Run(in, 4, out, sizeof out);
        std::uint16_t code;
        if (n == 1 && t->decodeByte[out[0]] == c) {
            code = out[0];
        } else if (n == 2 && t->decodePair[(out[0] << 8) | out[1]] == c) {
            code = static_cast<std::uint16_t>((out[0] << 8) | out[1]);
        } else {
            continue;
        }
        t->encode[c] = code;
    }

    // The twins take the code that iconv gives their CP932 form, so that they are enciphered.
    for (const Cp932Twin& twin : kCp932Twins) t->encode[twin.typed] = t->encode[twin.cp932];

    // The two codes of the code set that CP932 cannot show.
    t->decodePair[UNSHOWN_SYMBOL_CODE] = static_cast<std::uint16_t>(kUnshownSymbolChar);
    t->decodePair[UNSHOWN_KATAKANA_CODE] = static_cast<std::uint16_t>(kUnshownKatakanaChar);
    t->encode[kUnshownSymbolChar] = UNSHOWN_SYMBOL_CODE;
    t->encode[kUnshownKatakanaChar] = UNSHOWN_KATAKANA_CODE;

    t->convertedOnPage.fill(0);
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (t->encode[c] != Cp932Tables::kKept && IsCodeSetCode(t->encode[c]))
            ++t->convertedOnPage[c >> 8];
    }
    return t;
}

template <std::size_t N>
void WriteArray(std::FILE* out, const std::array<std::uint16_t, N>& values) {
    std::fputs("{{\n", out);
    for (std::size_t i = 0; i < N; ++i) {
        std::fprintf(out, "0x%04X,%s", values[i], i % 16 == 15 ? "\n" : "");
    }
    std::fputs("}},\n", out);
}

}  // namespace
}  // namespace kakuren

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kakuren-make-cp932-tables OUTPUT.cpp\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    const std::string partial = path + ".partial";
    try {
        const auto tables = kakuren::BuildTables();
        std::FILE* out = std::fopen(partial.c_str(), "w");
        if (out == nullptr) throw std::runtime_error(partial + ": " + std::strerror(errno));
        std::fputs(
            "// Made by kakuren-make-cp932-tables from glibc's iconv at build time.\n"
            "#include \"codec/Cp932Tables.h\"\n\n"
            "namespace kakuren {\n\n"
            "extern const Cp932Tables kCp932Tables;\n"
            "const Cp932Tables kCp932Tables = {\n",
            out);
        kakuren::WriteArray(out, tables->encode);
        kakuren::WriteArray(out, tables->decodeByte);
        kakuren::WriteArray(out, tables->decodePair);
        kakuren::WriteArray(out, tables->convertedOnPage);
        std::fputs("};\n\n}  // namespace kakuren\n", out);
        const bool written = std::ferror(out) == 0;
        if (std::fclose(out) != 0 || !written) throw std::runtime_error(partial + ": cannot write");
        if (std::rename(partial.c_str(), path.c_str()) != 0)
            throw std::runtime_error(path + ": " + std::strerror(errno));
    } catch (const std::exception& error) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "kakuren-make-cp932-tables: %s\n", error.what());
        return 1;
    }
    return 0;
}
