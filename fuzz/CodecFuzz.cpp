// The text codec both ways on any bytes: UTF-8 in comes back as it went in (the six twins in
// their code page 932 forms), invalid UTF-8 as U+FFFD; any bytes decode to UTF-8 that then
// stays as it is; cipher text survives the trip through text; and the streaming converter
// gives what the whole-text functions give, however the input is cut, with every kernel that
// the processor has (one an input).
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "codec/UnicodeConverter.h"

namespace {

using namespace kakuren;

const std::string kReplacement = "\xEF\xBF\xBD";

void CheckEncoded(const EncodedText& encoded) {
    for (std::size_t k = 0; k < encoded.runs.size(); ++k) {
        const auto& run = encoded.runs[k];
        FUZZ_CHECK(run.bytes.empty() != run.kept.empty());
        if (k > 0) FUZZ_CHECK(run.bytes.empty() != encoded.runs[k - 1].bytes.empty());
        // Kept text is well-formed and holds only what code page 932 cannot carry.
        FUZZ_CHECK(fuzz::FirstInvalid(run.kept) == std::string::npos);
        const Cp932Tables& t = GetCp932Tables();
        std::size_t at = 0;
        while (at < run.kept.size()) {
            char32_t c;
            std::size_t length;
            fuzz::ReadScalar(run.kept, at, c, length);
            FUZZ_CHECK(c >= 0x10000 || t.encode[c] == Cp932Tables::kKept);
            at += length;
        }
        // Bytes are all characters of code page 932.
        if (!run.bytes.empty()) {
            EncodedText alone;
            alone.runs.push_back({run.bytes, {}});
            FUZZ_CHECK(DecodeText(alone).find(kReplacement) == std::string::npos);
        }
    }
}

// Through the streaming converter piece by piece, carrying what a call leaves unconsumed.
// Returns the offset of invalid UTF-8 in `invalidAt`, or npos.
std::string Stream(Utf8Converter& stream, const std::string& text,
                   const std::vector<std::size_t>& pieces, std::size_t& invalidAt) {
    invalidAt = std::string::npos;
    std::string out;
    std::string piece;  // what the call before left, then the next piece
    fuzz::FencedBuffer source;
    fuzz::FencedBuffer buffer;
    std::size_t at = 0;    // of the next piece in text
    std::size_t done = 0;  // of piece's first byte in text
    for (std::size_t k = 0; k <= pieces.size(); ++k) {
        const bool final = k == pieces.size();
        if (!final) {
            piece.append(text, at, pieces[k]);
            at += pieces[k];
        }
        const std::size_t room = Utf8Converter::MaxOutput(piece.size());
        std::uint8_t* const result = buffer.Get(room);
        const auto r = stream.Convert(source.Copy(piece), piece.size(), final, result);
        FUZZ_CHECK(r.consumed <= piece.size() && r.written <= room);
        out.append(reinterpret_cast<const char*>(result), r.written);
        if (r.invalid) {
            invalidAt = done + r.consumed;
            return out;
        }
        FUZZ_CHECK(piece.size() - r.consumed <= (final ? 0u : 3u));
        piece.erase(0, r.consumed);
        done += r.consumed;
    }
    return out;
}

// A kernel's converters for one of the fixed keys, made once per process: building the
// per-code-point tables costs far more than converting a short text. The whole-text ones let
// ill-formed input pass as U+FFFD; the streaming one stops there. Each text ends with a final
// call or a stop, which leaves a converter ready for the next; the checks against the steps
// would catch one that is not.
struct Converters {
    Converters(const CCodeTable& table, ConvertDirection direction, ConvertKernel kernel)
        : converter(table, direction, kernel),
          utf8(converter, OnInvalid::Replace),
          utf16(converter, OnInvalid::Replace),
          stream(converter, OnInvalid::Stop) {}
    TextConverter converter;
    Utf8Converter utf8;
    Utf16Converter utf16;
    Utf8Converter stream;  // stops at ill-formed input, as the command line's does
};

Converters& ConvertersFor(const fuzz::GeneratedKey& key, ConvertDirection direction,
                          ConvertKernel kernel) {
    // Never freed, so that the leak checker finds them still reachable.
    static auto* const made = new std::map<std::tuple<const void*, int, int>, Converters*>;
    const auto slot = std::make_tuple(static_cast<const void*>(&key), static_cast<int>(direction),
                                      static_cast<int>(kernel));
    Converters*& converters = (*made)[slot];
    if (converters == nullptr) converters = new Converters(key.table, direction, kernel);
    return *converters;
}

template <typename Unit, typename String>
String Whole(UnicodeConverter<Unit>& converter, const String& text) {
    // In and out through heap blocks of exactly their size, as fuzz::FencedBuffer fences them.
    const auto source = std::make_unique_for_overwrite<Unit[]>(text.size());
    std::copy(text.begin(), text.end(), source.get());
    const std::size_t room = UnicodeConverter<Unit>::MaxOutput(text.size());
    const auto out = std::make_unique_for_overwrite<Unit[]>(room);
    const auto r = converter.Convert(source.get(), text.size(), true, out.get());
    FUZZ_CHECK(r.consumed == text.size() && !r.invalid && r.written <= room);
    return String(reinterpret_cast<const typename String::value_type*>(out.get()), r.written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::InputRandom random(data, size);
    const std::size_t invalidAt = fuzz::FirstInvalid(input);

    // The input as UTF-8.
    const EncodedText encoded = EncodeText(input);
    CheckEncoded(encoded);
    const std::string decoded = DecodeText(encoded);
    FUZZ_CHECK(fuzz::FirstInvalid(decoded) == std::string::npos);
    // The valid input, or all of it that comes before the first ill-formed sequence.
    const std::string valid = invalidAt == std::string::npos ? input : input.substr(0, invalidAt);
    const std::string validForm = fuzz::Cp932Form(valid);
    if (invalidAt == std::string::npos) {
        FUZZ_CHECK(decoded == validForm);
    } else {
        FUZZ_CHECK(decoded.find(kReplacement) != std::string::npos);
        // Everything before the first ill-formed sequence comes through as valid input does.
        FUZZ_CHECK(decoded.compare(0, validForm.size(), validForm) == 0);
    }
    FUZZ_CHECK(DecodeText(EncodeText(decoded)) == decoded);

    // The input as code page 932 bytes.
    EncodedText bytes;
    if (size > 0) bytes.runs.push_back({input, {}});
    const std::string text = DecodeText(bytes);
    FUZZ_CHECK(fuzz::FirstInvalid(text) == std::string::npos);
    FUZZ_CHECK(text.size() <= 3 * size);  // a character of the BMP for each byte at most
    FUZZ_CHECK(DecodeText(EncodeText(text)) == text);

    // Cipher text made by a generated key survives text: bytes -> text -> the same bytes.
    const fuzz::GeneratedKey& key = fuzz::FixedKey(random.Below(4));
    const TextConverter& toCipher = *key.toCipher;
    const TextConverter& toPlain = *key.toPlain;
    const bool enciphering = random.Below(2) == 0;
    const TextConverter& converter = enciphering ? toCipher : toPlain;
    const ConvertDirection direction =
        enciphering ? ConvertDirection::ToCipher : ConvertDirection::ToPlain;
    // The steps' answer for the input in the direction of this run.
    const std::string expected8 = fuzz::CipherThroughCodec(converter, input);
    if (invalidAt == std::string::npos) {
        const EncodedText cipher = fuzz::ConvertRuns(toCipher, encoded);
        const EncodedText again = EncodeText(DecodeText(cipher));
        FUZZ_CHECK(again.runs.size() == cipher.runs.size());
        for (std::size_t k = 0; k < again.runs.size(); ++k) {
            FUZZ_CHECK(again.runs[k].bytes == cipher.runs[k].bytes);
            FUZZ_CHECK(again.runs[k].kept == cipher.runs[k].kept);
        }
        const std::string cipherText =
            enciphering ? expected8 : fuzz::CipherThroughCodec(toCipher, input);
        FUZZ_CHECK(fuzz::CipherThroughCodec(toPlain, cipherText) == validForm);
    }

    // The streaming converter against the whole-text functions.
    std::size_t streamInvalidAt;
    const std::string streamed =
        Stream(ConvertersFor(key, direction, converter.kernel()).stream, input,
               fuzz::PieceSizes(random, size, 1 + random.Below(12)), streamInvalidAt);
    FUZZ_CHECK(streamInvalidAt == invalidAt);
    FUZZ_CHECK(
        streamed ==
        (invalidAt == std::string::npos ? expected8 : fuzz::CipherThroughCodec(converter, valid)));

    // The whole-text pipeline against its steps, on any input as UTF-8 and as UTF-16, through
    // one of the kernels, which the input picks: their runs of ASCII and blocks of UTF-16
    // differ. Every kernel in turn made a run three times as long, for the same checks.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const std::u16string expected16 = reference::Utf16FromUtf8(
        fuzz::CipherThroughCodec(converter, reference::Utf8FromUtf16(units)));
    const std::vector<ConvertKernel>& kernels = fuzz::Kernels();
    Converters& each = ConvertersFor(key, direction, kernels[random.Below(kernels.size())]);
    FUZZ_CHECK((Whole<std::uint8_t, std::string>(each.utf8, input) == expected8));
    FUZZ_CHECK((Whole<char16_t, std::u16string>(each.utf16, units) == expected16));
    // The wrappers build their converters afresh each time, which costs far more than the rest
    // of a run: now and then.
    if (random.Below(256) == 0) {
        FUZZ_CHECK(ConvertUnicodeText(each.converter, input) == expected8);
        FUZZ_CHECK(ConvertUnicodeText(each.converter, units) == expected16);
    }
    std::size_t eachInvalidAt;
    FUZZ_CHECK(Stream(each.stream, input, fuzz::PieceSizes(random, size, 1 + random.Below(80)),
                      eachInvalidAt) == streamed);
    FUZZ_CHECK(eachInvalidAt == invalidAt);
    return 0;
}
