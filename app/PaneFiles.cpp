/*
 * Moves text between files and two panes, keeping for each pane the encoding, form and path that a
 * later save needs. Opening reads the bytes, decodes them, checks the longest line, hands the text
 * to the caller's function and only then records where it came from. Saving refuses key files,
 * encodes with the form recorded for that side, writes, and then updates encoding and path. A step
 * that fails returns early and leaves the record unchanged.
 */
#include "app/PaneFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/BusyCursor.h"
#include "codec/TextFileIO.h"
#include "keyfile/KeyFile.h"
#include "platform/FileNames.h"
#include "platform/PaneEdit.h"

namespace {

bool IsUtf16(kakuren::TextFileEncoding encoding) {
    return encoding == kakuren::TextFileEncoding::Utf16Le ||
           encoding == kakuren::TextFileEncoding::Utf16Be;
}

CommandResult Failed(const kakuren::TextFileStatus& status, const std::string& path) {
    return CommandResult::Failed(QString::fromStdString(
        kakuren::DescribeJapanese(status, platform::DisplayName(path).toStdString())));
}

// For codes that need no further detail; a failure with a limit, a character or a key flag to
// report fills in its own status and calls the overload above.
CommandResult Failed(kakuren::TextFileStatus::Code code, const std::string& path) {
    kakuren::TextFileStatus status;
    status.code = code;
    return Failed(status, path);
}

}  // namespace

CommandResult PaneFiles::Open(Side side, const std::string& path, const Show& show) {
    const kakuren::TextFileBytes file = kakuren::ReadTextFileBytes(path);
    if (!file.status.ok()) return Failed(file.status, path);
    const BusyCursor busy(file.bytes.size() > std::size_t(kBusyCharacters));
    const kakuren::DecodedTextFile decoded = kakuren::DecodeTextFile(file.bytes);
    if (!decoded.isText) return Failed(kakuren::TextFileStatus::Code::NotText, path);
    const std::u16string_view units(decoded.text);
    // A line of exactly kMaxLineCharacters still passes; only a longer one is refused.
    if (platform::PaneEdit::LongestLine(QStringView(units.data(), qsizetype(units.size()))) >
        platform::PaneEdit::kMaxLineCharacters) {
        kakuren::TextFileStatus tooLong;
        tooLong.code = kakuren::TextFileStatus::Code::LineTooLong;
        tooLong.limit = std::size_t(platform::PaneEdit::kMaxLineCharacters);
        return Failed(tooLong, path);
    }
    // The record changes only after show returns, so if show throws, the pane keeps the details of
    // its earlier file.
    show(QString::fromStdU16String(decoded.text));
    Form(side) = {decoded.encoding, decoded.form, path};
    return {};
}

CommandResult PaneFiles::OpenDropped(Side side, const std::vector<std::string>& files,
                                     const Show& show) {
    if (files.empty()) return CommandResult::Failed();
    return Open(side, files.front(), show);
}

CommandResult PaneFiles::Save(Side side, const QString& text, const std::string& path,
                              kakuren::TextFileEncoding encoding,
                              const std::vector<std::string>& keyFiles) {
    // The file dialog of a desktop start opens where CODE.TBL lives; a text saved over it
    // would end the key.
    const kakuren::HeldKey held = kakuren::KeyHeldAt(path, keyFiles);
    if (held != kakuren::HeldKey::None) {
        kakuren::TextFileStatus holdsKey;
        holdsKey.code = kakuren::TextFileStatus::Code::HoldsKey;
        holdsKey.keyInForce = held == kakuren::HeldKey::KeyInForce;
        return Failed(holdsKey, path);
    }
    PaneForm& form = Form(side);
    const BusyCursor busy(text.size() > kBusyCharacters);
    const kakuren::EncodedTextFile bytes =
        kakuren::EncodeTextFile(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    static_cast<std::size_t>(text.size())),
                                encoding, form.form);
    // Nothing has been written yet, so a character the encoding lacks leaves a file already at
    // path untouched.
    if (!bytes.complete) {
        kakuren::TextFileStatus unencodable;
        unencodable.code = kakuren::TextFileStatus::Code::Unencodable;
        unencodable.character = kakuren::CharacterName(bytes.character);
        return Failed(unencodable, path);
    }
    const kakuren::TextFileStatus status = kakuren::WriteTextFileBytes(path, bytes.bytes);
    if (!status.ok()) return Failed(status, path);
    // Only encoding and path change here; form.form stays as the last opened file set it, so later
    // saves still follow that file.
    form.encoding = encoding;
    form.path = path;
    return {};
}

// EncodingFor turns the proposed type back into the pane's present encoding, so accepting the
// proposal never converts the text: a UTF-16 pane gets kAll, which returns its encoding unchanged.
PaneFiles::Filter PaneFiles::ProposedFilter(Side side) const {
    const kakuren::TextFileEncoding encoding = Encoding(side);
    if (encoding == kakuren::TextFileEncoding::Cp932) return kShiftJis;
    return IsUtf16(encoding) ? kAll : kUtf8;
}

kakuren::TextFileEncoding PaneFiles::EncodingFor(Side side, unsigned filter) const {
    const kakuren::TextFileEncoding encoding = Encoding(side);
    // Picking UTF-8 converts only from CP932 or UTF-16. Any other encoding falls through to the
    // last return, which is how a byte order mark survives. A filter outside the three types acts
    // like kAll.
    if (filter == kUtf8 && (encoding == kakuren::TextFileEncoding::Cp932 || IsUtf16(encoding)))
        return kakuren::TextFileEncoding::Utf8;
    if (filter == kShiftJis) return kakuren::TextFileEncoding::Cp932;
    return encoding;
}

// A letter belongs with the user's documents, not in the hidden folder where the key lives.
QString PaneFiles::Folder() const {
    // Checked on each call, since the remembered folder may have been removed in the meantime.
    if (!m_folder.isEmpty() && QFileInfo(m_folder).isDir()) return m_folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void PaneFiles::Chosen(const QString& path) {
    m_folder = QFileInfo(path).absolutePath();
}
