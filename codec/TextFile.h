// The bytes of a text file as text for a pane, and back: UTF-8, with or without a byte order
// mark, code page 932, or UTF-16 with a byte order mark (what Windows Notepad calls Unicode).
// The whole of a file's form is decided here, both ways: its encoding and mark, its line ends,
// its spellings, whether it is text at all and whether a text can be written in it. Line ends
// stay as they are both ways, and a text edited in a pane (whose breaks are all '\n') gets the
// file's back, so that a file opened and saved keeps its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kakuren {

enum class TextFileEncoding { Utf8, Utf8WithBom, Cp932, Utf16Le, Utf16Be };

enum class LineEnd : std::uint8_t { Lf, Cr, CrLf };

// What a file did beyond its encoding, so that a text edited in a pane (whose lines end in
// '\n' alone) is written back as the file wrote it: each line's own end, and the code it used
// for a character that code page 932 spells twice (NEC and IBM rows: ED40 and FA5C are both
// U+7E8A).
struct TextFileForm {
    std::vector<LineEnd> lineEnds;                              // the file's line breaks, in order
    std::vector<std::pair<char16_t, std::uint16_t>> spellings;  // where the codec picks another
};

struct DecodedTextFile {
    bool isText = false;  // false: the bytes hold a NUL, or are none of the encodings
    TextFileEncoding encoding = TextFileEncoding::Utf8;
    std::u16string text;
    TextFileForm form;
};

// A UTF-16 byte order mark decides first (a U+0000 or an odd length then makes it no text).
// Otherwise UTF-8 wins where the bytes are both (pure ASCII, and rare CP932 texts such as ﾂｱ,
// whose bytes C2 B1 spell ± in UTF-8). CP932 is taken only when every byte belongs to a
// character that the codec decodes, 0x81 0x7F and 0x83 0x7F included (U+F8F0, U+F8F1). The
// byte order mark is dropped. No bytes at all are empty UTF-8 text.
DecodedTextFile DecodeTextFile(std::string_view bytes);

struct EncodedTextFile {
    // False: code page 932 cannot carry some character, and bytes is empty, so that nothing
    // is written with the character lost; the window says so and offers UTF-8.
    bool complete = true;
    std::size_t offset = 0;  // of the first such character, in UTF-16 units
    char32_t character = 0;  // that character
    std::string bytes;
};

// Utf8 writes no byte order mark, unless the text itself begins with U+FEFF, which would be
// taken for one when the file is read again; Utf8WithBom and UTF-16 write one, so that a file
// saved as it was read keeps its form. A lone surrogate becomes U+FFFD, except in UTF-16. In
// CP932 each character takes the code the cipher's codec gives it (Cp932Tables.h), unless form
// spells it otherwise: the six twins that input methods type (U+301C and the like) take the
// code of their CP932 forms and read back as those, and characters that CP932 maps one way
// only (U+00A5, U+203E) cannot be carried. A text without a CR has its line breaks ended as
// form's are, one by one, the ones beyond them as its last.
EncodedTextFile EncodeTextFile(std::u16string_view text, TextFileEncoding encoding,
                               const TextFileForm& form = {});

// A character as a message names it, in UTF-8: 「𠀋」(U+2000B); one that does not show (a
// control character, a surrogate, U+FFFD standing for one) by its number alone.
std::string CharacterName(char32_t c);

}  // namespace kakuren
