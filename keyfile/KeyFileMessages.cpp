// Key file errors in words a user can act on.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "keyfile/KeyFile.h"

namespace kakuren {

namespace {

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

int Digits(const KeyFileStatus& s) {
    return s.entry < CCodeTable::BYTE_PAIR_COUNT ? 2 : 4;
}

std::string EnglishKind(unsigned fileType) {
    switch (fileType) {
        case S_IFDIR:
            return "a folder";
        case S_IFIFO:
            return "a named pipe";
        case S_IFCHR:
        case S_IFBLK:
            return "a device";
        case S_IFSOCK:
            return "a socket";
        default:
            return "not a regular file";
    }
}

}  // namespace

std::string JapaneseReason(int error, unsigned fileType) {
    if (error == ENXIO && fileType == S_IFSOCK) return "ソケットは、ファイルとして書き込めません。";
    if (error == ENXIO && (fileType == S_IFCHR || fileType == S_IFBLK))
        return "このデバイスは、いまは使えません。";
    switch (error) {
        case ENOENT:
            return "ファイルが見つかりません。";
        case EACCES:
        case EPERM:
            return "アクセスが許可されていません。";
        case EISDIR:
            return "フォルダーです。ファイルを選んでください。";
        case ENOTDIR:
            return "パスの途中がフォルダーではありません。";
        case ENOSPC:
            return "ディスクの空きが足りません。";
        case EDQUOT:
            return "ディスクの割り当て量を超えました。";
        case EFBIG:
            return "ファイルの大きさの上限を超えました。";
        case EROFS:
            return "読み取り専用のファイルシステムです。";
        case EIO:
            return "入出力エラーが起きました。";
        case ENXIO:
            return "読み取る側のいないパイプです。";
        case EAGAIN:
            return "書き込みの間にファイルが入れ替わりました。もう一度お試しください。";
        case ELOOP:
            return "シンボリックリンクが多すぎるか、輪になっています。";
        case EINVAL:
            return "この種類のファイルには、この操作はできません。";
        case ENAMETOOLONG:
            return "ファイル名が長すぎます。";
        case EBUSY:
        case ETXTBSY:
            return "ファイルがほかのプログラムに使われています。";
        case ENOMEM:
            return "メモリーが足りません。";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます。";
        case EXDEV:
            return "別のファイルシステムへは移せません。";
        default:
            return std::string("システムエラー: ") + std::strerror(error);
    }
}

std::string JapaneseKind(unsigned fileType) {
    switch (fileType) {
        case S_IFDIR:
            return "フォルダー";
        case S_IFIFO:
            return "名前付きパイプ";
        case S_IFCHR:
        case S_IFBLK:
            return "デバイス";
        case S_IFSOCK:
            return "ソケット";
        default:
            return "特殊なファイル";
    }
}

std::string DescribeEnglish(const KeyFileStatus& s, const std::string& path) {
    using Code = KeyFileStatus::Code;
    switch (s.code) {
        case Code::Ok:
            return path + ": ok";
        case Code::OpenFailed:
            return path + ": cannot open: " + std::strerror(s.osError);
        case Code::ReadFailed:
            return path + ": cannot read: " + std::strerror(s.osError);
        case Code::TooShort:
            return path + ": not a key file: " + std::to_string(s.size) +
                   " bytes, a key file has " + std::to_string(KEY_FILE_SIZE);
        case Code::BadValue:
            return path + ": damaged key: entry " + std::to_string(s.entry) + " (offset " +
                   Hex(static_cast<std::uint32_t>(s.offset), 3) + ") holds " +
                   Hex(s.value, Digits(s)) +
                   ", which is not a character of its half of the code set";
        case Code::Duplicate:
            return path + ": damaged key: entry " + std::to_string(s.entry) + " (offset " +
                   Hex(static_cast<std::uint32_t>(s.offset), 3) + ") holds " +
                   Hex(s.value, Digits(s)) + ", already held by entry " +
                   std::to_string(s.otherEntry);
        case Code::ReadOnly:
            return path + ": the file is read-only; it was not replaced";
        case Code::WriteFailed:
            if (s.osError == ENXIO && s.fileType == S_IFSOCK)
                return path + ": cannot write: a socket is not written as a file";
            if (s.osError == ENXIO && (s.fileType == S_IFCHR || s.fileType == S_IFBLK))
                return path + ": cannot write: the device is not available";
            if (s.osError == ENXIO) return path + ": cannot write: nothing reads the pipe";
            return path + ": cannot write: " + std::strerror(s.osError);
        case Code::NotRegularFile:
            return path + ": is " + EnglishKind(s.fileType) +
                   ", not a regular file; a key file is a regular file";
        case Code::UnsafeLink:
            return path +
                   ": leads through a symbolic link that another user owns, in a folder that "
                   "everyone may write; it was not followed";
        case Code::TimedOut:
            return path + ": nothing was written to the pipe within " + std::to_string(s.seconds) +
                   " seconds; gave up";
        case Code::UnsafeSpecial:
            return path + ": is " + EnglishKind(s.fileType) +
                   " that another user owns; a key is never written into it";
        case Code::BackupFailed:
            if (s.cause == Code::UnsafeLink || s.cause == Code::UnsafeSpecial) {
                KeyFileStatus why = s;
                why.code = s.cause;
                return path +
                       ": cannot keep the previous file: " + DescribeEnglish(why, path + ".bak") +
                       "; the key file was not replaced";
            }
            return path + ": cannot keep the previous file as " + path +
                   ".bak: " + std::strerror(s.osError) + "; the key file was not replaced";
        case Code::AlreadyExists:
            return path + ": already exists; it was not replaced";
    }
    return path;
}

std::string DescribeJapanese(const KeyFileStatus& s, const std::string& path) {
    using Code = KeyFileStatus::Code;
    const std::string file = "鍵ファイル「" + path + "」";
    switch (s.code) {
        case Code::Ok:
            return file;
        case Code::OpenFailed:
            return file + "を開けません。\n" + JapaneseReason(s.osError);
        case Code::ReadFailed:
            return file + "を読み込めません。\n" + JapaneseReason(s.osError);
        case Code::TooShort:
            return file + "は鍵ファイルではありません。\n大きさが " + std::to_string(s.size) +
                   " バイトです（鍵ファイルは " + std::to_string(KEY_FILE_SIZE) + " バイト）。";
        case Code::BadValue:
            return file + "は壊れています。\n位置 " + Hex(static_cast<std::uint32_t>(s.offset), 3) +
                   " の値 " + Hex(s.value, Digits(s)) + " は暗号コード表にない文字です。";
        case Code::Duplicate:
            return file + "は壊れています。\n位置 " + Hex(static_cast<std::uint32_t>(s.offset), 3) +
                   " の値 " + Hex(s.value, Digits(s)) + " が二度使われています。";
        case Code::ReadOnly:
            return file + "は読み取り専用のため、書き換えませんでした。";
        case Code::WriteFailed:
            return file + "に書き込めません。\n" + JapaneseReason(s.osError, s.fileType);
        case Code::NotRegularFile:
            return file + "は" + JapaneseKind(s.fileType) +
                   "で、通常のファイルではありません。\n鍵ファイルを選んでください。";
        case Code::UnsafeLink:
            return file +
                   "は、だれでも書き込めるフォルダーにある、ほかのユーザーのシンボリックリンクを"
                   "通っています。\n安全のため、リンクをたどりませんでした。";
        case Code::TimedOut:
            return file + "から " + std::to_string(s.seconds) +
                   " 秒待っても何も届かないため、読み込みをやめました。";
        case Code::UnsafeSpecial:
            return file + "は、ほかのユーザーの" + JapaneseKind(s.fileType) +
                   "です。\n安全のため、書き込みませんでした。";
        case Code::BackupFailed: {
            const std::string backup = "「" + path + ".bak」";
            std::string reason = JapaneseReason(s.osError);
            if (s.cause == Code::UnsafeLink)
                reason =
                    backup +
                    "は、だれでも書き込めるフォルダーにある、ほかのユーザーのシンボリックリンク"
                    "です。安全のため、リンクをたどりませんでした。";
            if (s.cause == Code::UnsafeSpecial)
                reason = backup + "は、ほかのユーザーの" + JapaneseKind(s.fileType) +
                         "です。安全のため、書き込みませんでした。";
            if (s.cause == Code::Ok && s.osError == EISDIR)
                reason =
                    backup + "はフォルダーです。移すか名前を変えてから、もう一度お試しください。";
            return file + "の前の内容を" + backup +
                   "に残せなかったため、鍵ファイルを書き換えませんでした。\n" + reason;
        }
        case Code::AlreadyExists:
            return file + "はすでにあるため、書き換えませんでした。";
    }
    return file;
}

}  // namespace kakuren
