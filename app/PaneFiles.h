// The text files behind the two panes: a pane's text read from a file, or written to one, in
// the form its file came in (encoding, byte order mark, line ends, spellings), so that a text
// opened and saved again keeps its bytes. What it reads and writes goes through the codec
// (codec/TextFile.h) whole; failures come back in words for a message box.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/CommandResult.h"
#include "codec/TextFile.h"

class PaneFiles {
public:
    enum class Side { Left, Right };

    // The save dialog's types of file, 1-based as the dialog counts them. All files writes the
    // text as it was read.
    enum Filter : unsigned { kUtf8 = 1, kShiftJis = 2, kAll = 3 };

    // Gives the pane its text, as it was read, line ends and all.
    using Show = std::function<void(const QString& text)>;

    // The text of the file at path shown in the pane on side (under the busy cursor, for a
    // large one); from then on the pane belongs to the file. A file that is no text, or that
    // holds a line longer than a pane takes, is refused, and the pane keeps its text.
    CommandResult Open(Side side, const std::string& path, const Show& show);
    // The first of the files dropped on a pane: one pane holds one text. None: not done.
    CommandResult OpenDropped(Side side, const std::vector<std::string>& files, const Show& show);

    // The pane's text written to path in encoding, its line ends and spellings as the pane's file
    // had them. Never over a key: keyFiles are the ones in use, and any file that reads as a key
    // is refused too. The pane then belongs to path, in encoding.
    CommandResult Save(Side side, const QString& text, const std::string& path,
                       kakuren::TextFileEncoding encoding,
                       const std::vector<std::string>& keyFiles);

    // The file the pane's text was read from or last written to; empty: none.
    const std::string& Path(Side side) const { return Form(side).path; }
    kakuren::TextFileEncoding Encoding(Side side) const { return Form(side).encoding; }

    // The type of file the save dialog proposes for the pane's text, and the encoding a type
    // picked there writes. UTF-8 keeps a byte order mark the file had and adds none.
    Filter ProposedFilter(Side side) const;
    kakuren::TextFileEncoding EncodingFor(Side side, unsigned filter) const;

    // Where the text file dialogs open: the user's documents at first, then where a text file
    // was last chosen. The key dialogs keep a folder of their own.
    QString Folder() const;
    void Chosen(const QString& path);

private:
    struct PaneForm {
        kakuren::TextFileEncoding encoding = kakuren::TextFileEncoding::Utf8;
        kakuren::TextFileForm form;  // line ends and spellings, for a text edited since
        std::string path;
    };
    PaneForm& Form(Side side) { return side == Side::Right ? m_right : m_left; }
    const PaneForm& Form(Side side) const { return side == Side::Right ? m_right : m_left; }

    PaneForm m_left;
    PaneForm m_right;
    QString m_folder;
};
