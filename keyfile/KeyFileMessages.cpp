// Key file errors in words a user can act on.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fileio/Translate.h"
#include "keyfile/KeyFile.h"

namespace kakuren {

namespace {

// The digit count is a minimum width: Hex(0x60, 3) gives "0x060", while a longer value is printed
// whole. "0x", the eight digits of the largest 32-bit value and the terminator need 11 of the 16
// bytes.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Entries of the single-byte half are shown with two hex digits, the double-byte ones with four. A
// damaged entry may hold more than fits its half, and Hex then widens instead of cutting it.
int Digits(const KeyFileStatus& s) {
    return s.entry < CCodeTable::BYTE_PAIR_COUNT ? 2 : 4;
}

// The refusals that need a sentence of their own when a backup fails, because an errno text would
// not tell the user why the program declined to write.
bool Unsafe(const FileError& e) {
    return e.kind == FileError::Kind::UnsafeLink || e.kind == FileError::Kind::UnsafeSpecial ||
           e.kind == FileError::Kind::UnsafeForSecret;
}

}  // namespace

// Worded in English in the source; kakuren-cli shows them in the user's language.
std::string DescribeEnglish(const KeyFileStatus& s, const std::string& path) {
    using Code = KeyFileStatus::Code;
    // There is no default label, so a compiler that checks enum switches can point out a new code
    // that has no words yet.
    switch (s.code) {
        case Code::Ok:
            return Format(_("%s: ok"), path);
        case Code::File:
            // Only this kind gets wording that says what a key file should be. Other file errors
            // are left to the FileError overload.
            if (s.file.kind == FileError::Kind::NotRegularFile)
                return Format(_("%s: is %s, not a regular file; a key file is a regular file"),
                              path, EnglishKind(s.file.fileType));
            return DescribeEnglish(s.file, path);
        case Code::TooShort:
            return Format(_("%s: not a key file: %s bytes, a key file has %s"), path,
                          std::to_string(s.size), std::to_string(KEY_FILE_SIZE));
        case Code::BadValue:
            return Format(_("%s: damaged key: entry %s (offset %s) holds %s, which is not a "
                            "character of its half of the code set"),
                          path, std::to_string(s.entry),
                          Hex(static_cast<std::uint32_t>(s.offset), 3), Hex(s.value, Digits(s)));
        case Code::Duplicate:
            return Format(_("%s: damaged key: entry %s (offset %s) holds %s, already held by "
                            "entry %s"),
                          path, std::to_string(s.entry),
                          Hex(static_cast<std::uint32_t>(s.offset), 3), Hex(s.value, Digits(s)),
                          std::to_string(s.otherEntry));
        case Code::BackupFailed:
            // The inner description gets the .bak path, so the message blames the backup while its
            // beginning still names the key file.
            if (Unsafe(s.file))
                return Format(_("%s: cannot keep the previous file: %s; the key file was not "
                                "replaced"),
                              path, DescribeEnglish(s.file, path + ".bak"));
            return Format(_("%s: cannot keep the previous file as %s.bak: %s; the key file was "
                            "not replaced"),
                          path, path, std::strerror(s.file.osError));
    }
    return path;
}

std::string DescribeJapanese(const KeyFileStatus& s, const std::string& path) {
    using Code = KeyFileStatus::Code;
    // A ready-made subject that the messages continue with a particle. The FileError overload is
    // given this label, not the bare path.
    const std::string file = "鍵ファイル「" + path + "」";
    switch (s.code) {
        case Code::Ok:
            return file;
        case Code::File:
            if (s.file.kind == FileError::Kind::NotRegularFile)
                return DescribeJapanese(s.file, file) + "\n鍵ファイルを選んでください。";
            return DescribeJapanese(s.file, file);
        case Code::TooShort:
            return file + "は鍵ファイルではありません。\n大きさが " + std::to_string(s.size) +
                   " バイトです（鍵ファイルは " + std::to_string(KEY_FILE_SIZE) + " バイト）。";
        case Code::BadValue:
            return file + "は壊れています。\n位置 " + Hex(static_cast<std::uint32_t>(s.offset), 3) +
                   " の値 " + Hex(s.value, Digits(s)) + " は暗号コード表にない文字です。";
        case Code::Duplicate:
            return file + "は壊れています。\n位置 " + Hex(static_cast<std::uint32_t>(s.offset), 3) +
                   " の値 " + Hex(s.value, Digits(s)) + " が二度使われています。";
        case Code::BackupFailed: {
            const std::string backup = "「" + path + ".bak」";
            // Starts as the plain errno reason and is replaced below when something more helpful
            // can be said.
            std::string reason = JapaneseReason(s.file.osError);
            if (s.file.kind == FileError::Kind::UnsafeLink)
                reason =
                    backup +
                    "は、だれでも書き込めるフォルダーにある、ほかのユーザーのシンボリックリンク"
                    "です。安全のため、リンクをたどりませんでした。";
            if (s.file.kind == FileError::Kind::UnsafeSpecial ||
                s.file.kind == FileError::Kind::UnsafeForSecret)
                reason = backup + "は、ほかのユーザーの" + JapaneseKind(s.file.fileType) +
                         "です。安全のため、書き込みませんでした。";
            // A folder standing at the backup's name is something the user can move, so it gets
            // advice. Unsafe refusals are left out, or their errno could replace the explanation
            // chosen above.
            if (!Unsafe(s.file) && s.file.osError == EISDIR)
                reason =
                    backup + "はフォルダーです。移すか名前を変えてから、もう一度お試しください。";
            return file + "の前の内容を" + backup +
                   "に残せなかったため、鍵ファイルを書き換えませんでした。\n" + reason;
        }
    }
    // Reached only by a code without a case; the label alone is still a usable text.
    return file;
}

}  // namespace kakuren
