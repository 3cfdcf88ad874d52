// A text file's bytes as the window reads and writes them: decoding never fails but in words,
// and a file read and written again gives its own bytes back; any text either encodes or names
// the character that stops it.
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "codec/TextFile.h"

namespace {

using namespace kakuren;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DecodedTextFile file = DecodeTextFile(bytes);
    if (file.isText) {
        // Open, then save unchanged, and then after an edit that ends every line in '\n'.
        const EncodedTextFile saved = EncodeTextFile(file.text, file.encoding, file.form);
        FUZZ_CHECK(saved.complete);
        const DecodedTextFile again = DecodeTextFile(saved.bytes);
        FUZZ_CHECK(again.isText && again.text == file.text);
        // Code page 932 spells a few characters twice; a file that uses both spellings of one
        // of them keeps the first.
        if (file.encoding != TextFileEncoding::Cp932 || file.form.spellings.empty())
            FUZZ_CHECK(saved.bytes == bytes);
        std::u16string edited;
        for (std::size_t i = 0; i < file.text.size(); ++i) {
            if (file.text[i] == u'\r' && i + 1 < file.text.size() && file.text[i + 1] == u'\n')
                continue;
            edited += file.text[i] == u'\r' ? u'\n' : file.text[i];
        }
        const EncodedTextFile resaved = EncodeTextFile(edited, file.encoding, file.form);
        FUZZ_CHECK(resaved.bytes == saved.bytes);
    } else {
        FUZZ_CHECK(file.text.empty());
    }

    // The bytes as UTF-16 text, into each encoding: whole, or refused at a character it names.
    std::u16string text(size / 2, u'\0');
    for (std::size_t k = 0; k < text.size(); ++k)
        text[k] = static_cast<char16_t>(data[2 * k] | data[2 * k + 1] << 8);
    for (const TextFileEncoding encoding :
         {TextFileEncoding::Utf8, TextFileEncoding::Utf8WithBom, TextFileEncoding::Cp932,
          TextFileEncoding::Utf16Le, TextFileEncoding::Utf16Be}) {
        const EncodedTextFile e = EncodeTextFile(text, encoding);
        if (!e.complete) {
            FUZZ_CHECK(encoding == TextFileEncoding::Cp932 && e.bytes.empty());
            FUZZ_CHECK(!CharacterName(e.character).empty());
        }
    }
    return 0;
}
