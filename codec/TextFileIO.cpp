/*
 * Reads and writes whole files through fileio/ and turns the outcome into a TextFileStatus, which
 * DescribeJapanese words as a message. Both directions pass their FileError through FileFailure,
 * so a status made here is either Ok or File; the other codes are only put into words. No state is
 * kept between calls.
 */
#include "codec/TextFileIO.h"

#include <utility>

#include "fileio/AtomicFile.h"
#include "fileio/ReadFile.h"

namespace kakuren {

namespace {

// An error that is ok() leaves the code at Ok, so a read passes its error through here whether it
// failed or not.
TextFileStatus FileFailure(const FileError& error) {
    TextFileStatus status;
    if (!error.ok()) status.code = TextFileStatus::Code::File;
    status.file = error;
    return status;
}

// Built afresh rather than by inserting into the digits: GCC 12 at -O2 mistakes the insert for
// an overlapping copy (-Wrestrict).
std::string Thousands(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: 1234567 gets one before the 2
        // and the 5. Without the test on i, 123 would begin with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

TextFileBytes ReadTextFileBytes(const std::string& path, std::size_t maxBytes) {
    FileBytes file = ReadWholeFile(path, maxBytes);
    return {FileFailure(file.error), std::move(file.bytes)};
}

TextFileStatus WriteTextFileBytes(const std::string& path, const std::string& bytes) {
    AtomicFile file;
    // Stops at the first step that fails, so Commit is reached only after Write has succeeded.
    if (file.Open(path, UserFileOptions()) && file.Write(bytes.data(), bytes.size()) &&
        file.Commit())
        return {};
    return FileFailure(file.error());
}

std::string DescribeJapanese(const TextFileStatus& s, const std::string& path) {
    using Code = TextFileStatus::Code;
    const std::string file = "ファイル「" + path + "」";
    switch (s.code) {
        case Code::Ok:
            return file;
        case Code::File:
            if (s.file.kind == FileError::Kind::NotRegularFile)
                return DescribeJapanese(s.file, file) + "\nテキストファイルを選んでください。";
            if (s.file.kind == FileError::Kind::ReadOnly)
                return DescribeJapanese(s.file, file) + "\n別の名前で保存してください。";
            return DescribeJapanese(s.file, file);
        case Code::HoldsKey:
            return file +
                   (s.keyInForce ? "には、いま使っている鍵が入っています。"
                                 : "は鍵ファイルです。") +
                   "\n文章で上書きすると鍵が失われるため、保存しませんでした。別の名前で保存して"
                   "ください。";
        case Code::NotText:
            return file +
                   "はテキストファイルではないため、開けませんでした。\n開けるのは UTF-8、"
                   "シフトJIS、UTF-16（BOM 付き）のテキストファイルです。";
        case Code::LineTooLong:
            return file + "には " + Thousands(s.limit) +
                   " 文字を超える長い行があるため、開けませんでした。\n長い行のある文章は、"
                   "kakuren-cli で変換してください。";
        case Code::Unencodable:
            return file + "をシフトJISで保存できません。\n" + s.character +
                   " はシフトJISにない文字です。UTF-8 で保存してください。";
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // of a code that has no case.
    return file;
}

}  // namespace kakuren
