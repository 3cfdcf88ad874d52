// The bytes of a text file as text for a pane, and back: UTF-8, with or without a byte order
// mark, or code page 932. Line ends stay as they are both ways.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kakuren {

enum class TextFileEncoding { Utf8, Utf8WithBom, Cp932 };

struct DecodedTextFile {
    bool isText = false;  // false: the bytes hold a NUL, or are neither UTF-8 nor CP932
    TextFileEncoding encoding = TextFileEncoding::Utf8;
    std::u16string text;
};

// UTF-8 wins where the bytes are both (pure ASCII, and rare CP932 texts such as ﾂｱ, whose
// bytes C2 B1 spell ± in UTF-8). CP932 is taken only when every byte belongs to a character
// that the codec decodes, 0x81 0x7F and 0x83 0x7F included (U+F8F0, U+F8F1). The byte order
// mark is dropped. No bytes at all are empty UTF-8 text.
DecodedTextFile DecodeTextFile(std::string_view bytes);

struct EncodedTextFile {
    // False: code page 932 cannot carry some character, and bytes is empty, so that nothing
    // is written with the character lost; the window says so and offers UTF-8.
    bool complete = true;
    std::size_t offset = 0;  // of the first such character, in UTF-16 units
    char32_t character = 0;  // that character
    std::string bytes;
};

// Utf8 writes no byte order mark; Utf8WithBom writes one, so that a file saved as it was read
// keeps its form. A lone surrogate becomes U+FFFD, which CP932 cannot carry. In CP932 each
// character takes the code the cipher's codec gives it (TextCodec.h): the six twins that input
// methods type (U+301C and the like) take the code of their CP932 forms and read back as those,
// and characters that CP932 maps one way only (U+00A5, U+203E) cannot be carried.
EncodedTextFile EncodeTextFile(std::u16string_view text, TextFileEncoding encoding);

// A character as a message names it, in UTF-8: 「𠀋」(U+2000B); one that does not show (a
// control character, a surrogate, U+FFFD standing for one) by its number alone.
std::string CharacterName(char32_t c);

}  // namespace kakuren
