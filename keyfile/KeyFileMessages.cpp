// Key file errors in words a user can act on.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "keyfile/KeyFile.h"
#include "keyfile/Translate.h"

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
            return _("a folder");
        case S_IFIFO:
            return _("a named pipe");
        case S_IFCHR:
        case S_IFBLK:
            return _("a device");
        case S_IFSOCK:
            return _("a socket");
        default:
            return _("not a regular file");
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

// Worded in English in the source; kakuren-cli shows them in the user's language.
std::string DescribeEnglish(const KeyFileStatus& s, const std::string& path) {
    using Code = KeyFileStatus::Code;
    switch (s.code) {
        case Code::Ok:
            return Format(_("%s: ok"), path);
        case Code::OpenFailed:
            return Format(_("%s: cannot open: %s"), path, std::strerror(s.osError));
        case Code::ReadFailed:
            return Format(_("%s: cannot read: %s"), path, std::strerror(s.osError));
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
        case Code::ReadOnly:
            return Format(_("%s: the file is read-only; it was not replaced"), path);
        case Code::WriteFailed:
            if (s.osError == ENXIO && s.fileType == S_IFSOCK)
                return Format(_("%s: cannot write: a socket is not written as a file"), path);
            if (s.osError == ENXIO && (s.fileType == S_IFCHR || s.fileType == S_IFBLK))
                return Format(_("%s: cannot write: the device is not available"), path);
            if (s.osError == ENXIO)
                return Format(_("%s: cannot write: nothing reads the pipe"), path);
            return Format(_("%s: cannot write: %s"), path, std::strerror(s.osError));
        case Code::NotRegularFile:
            return Format(_("%s: is %s, not a regular file; a key file is a regular file"), path,
                          EnglishKind(s.fileType));
        case Code::UnsafeLink:
            return Format(_("%s: leads through a symbolic link that another user owns, in a "
                            "folder that everyone may write; it was not followed"),
                          path);
        case Code::TimedOut:
            return Format(::dngettext(KAKUREN_TEXT_DOMAIN,
                                      "%s: nothing was written to the pipe within %s second; "
                                      "gave up",
                                      "%s: nothing was written to the pipe within %s seconds; "
                                      "gave up",
                                      static_cast<unsigned long>(s.seconds)),
                          path, std::to_string(s.seconds));
        case Code::UnsafeSpecial:
            return Format(_("%s: is %s that another user owns; a key is never written into it"),
                          path, EnglishKind(s.fileType));
        case Code::BackupFailed:
            if (s.cause == Code::UnsafeLink || s.cause == Code::UnsafeSpecial) {
                KeyFileStatus why = s;
                why.code = s.cause;
                return Format(_("%s: cannot keep the previous file: %s; the key file was not "
                                "replaced"),
                              path, DescribeEnglish(why, path + ".bak"));
            }
            return Format(_("%s: cannot keep the previous file as %s.bak: %s; the key file was "
                            "not replaced"),
                          path, path, std::strerror(s.osError));
        case Code::AlreadyExists:
            return Format(_("%s: already exists; it was not replaced"), path);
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
