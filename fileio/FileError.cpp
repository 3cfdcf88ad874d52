// File errors in words a user can act on.
#include "fileio/FileError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fileio/Translate.h"

namespace kakuren {

namespace {

// Whole multiples of 1 MiB are shown in MB and the rest in exact bytes, so nothing is rounded:
// 5242880 gives "5 MB", 1572864 stays "1572864 バイト".
std::string Size(std::size_t bytes) {
    constexpr std::size_t kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
    return std::to_string(bytes) + " バイト";
}

}  // namespace

// Expects only the S_IFMT bits; a full st_mode with its permission bits would match no case and
// fall to the default. The phrases carry their own article, because the messages put them straight
// after "is".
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

// Returns a bare noun, since the callers add the particle or the verb after it. These words do not
// go through the catalogue.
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

std::string JapaneseReason(int error, unsigned fileType) {
    // These two tests come before the switch because its ENXIO case speaks of a pipe. With
    // fileType left at 0, ENXIO gets that pipe sentence.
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
        // Worded for a target that changed during a write, not for a descriptor that would block;
        // ReadPipe waits on that EAGAIN itself instead of reporting it.
        case EAGAIN:
            return "書き込みの間にファイルが入れ替わりました。もう一度お試しください。";
        case ELOOP:
            return "シンボリックリンクが多すぎるか、輪になっています。";
        // KeepBackup also reports EINVAL, when the backup name leads to the file being backed up,
        // so the sentence stays general.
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
        // The text of strerror follows the process's locale, so the part after the colon need not
        // be Japanese. It is copied into the string at once, as a later strerror call may
        // overwrite its buffer.
        default:
            return std::string("システムエラー: ") + std::strerror(error);
    }
}

// Worded in English in the source; kakuren-cli shows them in the user's language.
std::string DescribeEnglish(const FileError& e, const std::string& name) {
    using Kind = FileError::Kind;
    // Each Kind has its case and there is no default, so a compiler that checks enum switches can
    // point out a newly added kind. The return after the switch serves only a value outside the
    // enum.
    switch (e.kind) {
        case Kind::None:
            return Format(_("%s: ok"), name);
        case Kind::OpenFailed:
            return Format(_("%s: cannot open: %s"), name, std::strerror(e.osError));
        case Kind::ReadFailed:
            return Format(_("%s: cannot read: %s"), name, std::strerror(e.osError));
        case Kind::NotRegularFile:
            return Format(_("%s: is %s, not a regular file"), name, EnglishKind(e.fileType));
        // The limit is turned into text first because the pattern takes it as %s; translations
        // must keep both placeholders.
        case Kind::TooLarge:
            return Format(_("%s: is larger than %s bytes; it was not read"), name,
                          std::to_string(e.limit));
        // dngettext picks the plural form from the count by the catalogue's own rule, or by the
        // English one without a catalogue. ReadPipe rounds the wait up to whole seconds, so 1500
        // ms arrives here as 2 and takes the plural, while 1000 ms gives 1 and the singular.
        case Kind::TimedOut:
            return Format(::dngettext(KAKUREN_TEXT_DOMAIN,
                                      "%s: nothing was written to the pipe within %s second; "
                                      "gave up",
                                      "%s: nothing was written to the pipe within %s seconds; "
                                      "gave up",
                                      static_cast<unsigned long>(e.seconds)),
                          name, std::to_string(e.seconds));
        // ENXIO is narrowed down by what stands at the name: a socket, then a device, and whatever
        // remains is taken as a pipe without a reader. The general ENXIO test must stay after the
        // two specific ones, or it would hide them. Other errors use the system's own text.
        case Kind::WriteFailed:
            if (e.osError == ENXIO && e.fileType == S_IFSOCK)
                return Format(_("%s: cannot write: a socket is not written as a file"), name);
            if (e.osError == ENXIO && (e.fileType == S_IFCHR || e.fileType == S_IFBLK))
                return Format(_("%s: cannot write: the device is not available"), name);
            if (e.osError == ENXIO)
                return Format(_("%s: cannot write: nothing reads the pipe"), name);
            return Format(_("%s: cannot write: %s"), name, std::strerror(e.osError));
        case Kind::ReadOnly:
            return Format(_("%s: the file is read-only; it was not replaced"), name);
        case Kind::UnsafeLink:
            return Format(_("%s: leads through a symbolic link that another user owns, in a "
                            "folder that everyone may write; it was not followed"),
                          name);
        // Names all three kinds at once instead of using fileType, unlike the Japanese message for
        // the same refusal.
        case Kind::UnsafeSpecial:
            return Format(_("%s: is another user's pipe, socket or device in a folder that "
                            "everyone may write; the output was not written into it"),
                          name);
        // The kind fills the second placeholder: S_IFSOCK gives "NAME: is a socket that another
        // user owns; ...".
        case Kind::UnsafeForSecret:
            return Format(_("%s: is %s that another user owns; a key is never written into it"),
                          name, EnglishKind(e.fileType));
        case Kind::Exists:
            return Format(_("%s: already exists; it was not replaced"), name);
    }
    return name;
}

// Builds each sentence by joining a particle directly to `subject`, so the subject must end as a
// noun or a closing bracket and not as a finished sentence. A line break sets off the reason or
// the advice from what happened.
std::string DescribeJapanese(const FileError& e, const std::string& subject) {
    using Kind = FileError::Kind;
    switch (e.kind) {
        // Gives the subject alone, where the English version adds "ok".
        case Kind::None:
            return subject;
        case Kind::OpenFailed:
            return subject + "を開けません。\n" + JapaneseReason(e.osError);
        case Kind::ReadFailed:
            return subject + "を読み込めません。\n" + JapaneseReason(e.osError);
        // For S_IFDIR the joined sentence reads "…はフォルダーで、通常のファイルではありません。"; the noun from
        // JapaneseKind has to fit before で.
        case Kind::NotRegularFile:
            return subject + "は" + JapaneseKind(e.fileType) + "で、通常のファイルではありません。";
        // Size words the limit, so a limit of 1048576 reads "1 MB までのファイルです。" here, while the
        // English message prints the plain byte count.
        case Kind::TooLarge:
            return subject + "は大きすぎるため、開けませんでした。\n開けるのは " + Size(e.limit) +
                   " までのファイルです。";
        case Kind::TimedOut:
            return subject + "から " + std::to_string(e.seconds) +
                   " 秒待っても何も届かないため、読み込みをやめました。";
        // Passes fileType along, so that JapaneseReason can tell a socket or a device from a pipe
        // on ENXIO, the same split that DescribeEnglish makes inline.
        case Kind::WriteFailed:
            return subject + "に書き込めません。\n" + JapaneseReason(e.osError, e.fileType);
        case Kind::ReadOnly:
            return subject + "は読み取り専用のため、書き換えませんでした。";
        case Kind::UnsafeLink:
            return subject +
                   "は、だれでも書き込めるフォルダーにある、ほかのユーザーのシンボリックリンクを"
                   "通っています。\n安全のため、リンクをたどりませんでした。";
        // Here the noun stands before です, so S_IFIFO ends the first line with
        // "ほかのユーザーの名前付きパイプです。"; UnsafeForSecret below is built the same way, without the words
        // about the folder.
        case Kind::UnsafeSpecial:
            return subject + "は、だれでも書き込めるフォルダーにある、ほかのユーザーの" +
                   JapaneseKind(e.fileType) + "です。\n安全のため、書き込みませんでした。";
        case Kind::UnsafeForSecret:
            return subject + "は、ほかのユーザーの" + JapaneseKind(e.fileType) +
                   "です。\n安全のため、書き込みませんでした。";
        case Kind::Exists:
            return subject + "はすでにあるため、書き換えませんでした。";
    }
    return subject;
}

}  // namespace kakuren
