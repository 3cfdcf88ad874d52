// The file layer's promises, case by case: what the writer makes of each target (new files,
// replaced ones, links, pipes, sockets and devices, those another user planted in a sticky
// folder that everyone may write), the modes it gives, that a failure leaves nothing behind,
// and what the bounded readers take from files and pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fileio/AtomicFile.h"
#include "fileio/CleanupSignals.h"
#include "fileio/Descriptor.h"
#include "fileio/FileError.h"
#include "fileio/ReadFile.h"
#include "tests/support/HostileFolders.h"
#include "tests/support/TestSupport.h"

namespace kakuren {
namespace {

namespace fs = std::filesystem;
using Kind = FileError::Kind;
using Clock = std::chrono::steady_clock;

using test::GiveToAnotherUser;
using test::Leftovers;
using test::PlantDevice;
using test::PlantFifo;
using test::PlantLink;
using test::PlantSocket;
using test::ReadAll;
using test::WriteAll;
using TempMode = test::TempFileMode;

// The mask 07777 keeps the set-user, set-group and sticky bits along with the permissions, so a
// case notices when one of them survives. stat follows links, and a path that cannot be looked up
// gives 0, which no case expects as a mode.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool Root() {
    return ::geteuid() == 0;
}

// What is written, and how: a secret (a key) replaces or creates; a new secret only creates; a
// user's file (a text, the command line's output) takes its mode from the umask.
enum class Content { Secret, NewSecret, UserFile };

// The false given for a new secret is all that sets it apart from a secret that may replace. No
// default label stands in the switch, so a compiler that warns about unhandled enumerators can
// point here when one is added.
AtomicFileOptions OptionsFor(Content content) {
    switch (content) {
        case Content::Secret:
            return SecretFileOptions();
        case Content::NewSecret:
            return SecretFileOptions(false);
        case Content::UserFile:
            return UserFileOptions();
    }
    return {};
}

// The steps are joined by &&, so the first that fails ends the write and its error is the one
// returned. The AtomicFile is destroyed on return, so whatever its destructor does is done before
// the caller looks for leftovers.
FileError WriteWhole(const std::string& path, Content content, const std::string& data) {
    AtomicFile file;
    if (file.Open(path, OptionsFor(content)) && file.Write(data.data(), data.size()) &&
        file.Commit())
        return {};
    return file.error();
}

// The same in a child that no file may grow past `limit` bytes in: the write is told so by
// EFBIG, not killed by SIGXFSZ.
FileError WriteWholeWithin(rlim_t limit, const std::string& path, Content content,
                           const std::string& data) {
    // The size limit and the ignored signal belong to a whole process, and a hard limit that was
    // lowered cannot be raised again without privilege. Hence the child: the test's own process
    // goes on without them. The umask set by the caller passes to the child through fork.
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const rlimit fileSize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::signal(SIGXFSZ, SIG_IGN);
        const FileError error = WriteWhole(path, content, data);
        // Only the kind and the error number travel back, as two ints. The file type, limit and
        // seconds of the error are lost, so a case with a size limit cannot test words that depend
        // on them.
        const int answer[2] = {static_cast<int>(error.kind), error.osError};
        (void)!::write(pipe[1], answer, sizeof answer);
        ::_exit(0);
    }
    ::close(pipe[1]);
    int answer[2] = {-1, 0};
    // The parent has closed its copy of the writing end by now. If the child dies before it
    // answers, read returns 0 instead of waiting forever, and told becomes false.
    const bool told = ::read(pipe[0], answer, sizeof answer) == sizeof answer;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    FileError error;
    // No answer came. The error number -1 equals no real one, so a case that expects EFBIG fails
    // here and does not mistake a crashed child for a refused write.
    if (!told) {
        error.kind = Kind::WriteFailed;
        error.osError = -1;
        return error;
    }
    error.kind = static_cast<Kind>(answer[0]);
    error.osError = answer[1];
    return error;
}

class FileIOContract : public ::testing::Test {
protected:
    // A named pipe opened for reading without O_NONBLOCK waits for a writer forever; the alarm
    // ends such a run instead of letting it hang.
    void SetUp() override { ::alarm(120); }
    // An alarm belongs to the process and not to the test, so one left running would strike during
    // a later test.
    void TearDown() override { ::alarm(0); }

    test::ScratchFolder m_scratch{"kakuren-fileio"};
};

// ---------------------------------------------------------------------------------------------
// The writer

// Who must have planted the case's files; cases that cannot be planted here are skipped out
// loud, by the test that runs them.
enum class Planted { ByUs, ByAnotherUser, AsAnotherUsersDevice };

// The cases are written as positional lists, so the order of the members matters. A case that
// gives the last one, the Japanese words, must spell out the check, umask and limit before it, as
// in "nullptr, 022, 0".
struct WriteCase {
    const char* name;
    Content content;
    Planted planted;
    // Prepares the case's folder (which holds "shared", sticky and open to everyone) and
    // returns the path to write.
    std::function<std::string(const fs::path&)> setUp;
    Kind kind;
    // The read-only cases use -1: there only the kind is promised, and the error number is not
    // compared.
    int osError;  // -1: any
    // What the case's folder holds afterwards; `written` is what was written.
    std::function<void(const fs::path&, const std::string& written)> check = nullptr;
    mode_t umask = 022;
    // Zero means the write runs in the test's own process. Any other value sends it through
    // WriteWholeWithin and its child.
    rlim_t fileSizeLimit = 0;        // none
    const char* japanese = nullptr;  // a part of the Japanese message, if it matters
};

// The cases that plant a link compare the victim's file with this text afterwards, so a write that
// went through the link shows as changed content.
const std::string kVictim = "the victim's notes\n";
const std::string kOld = "the old content";

// The table is built anew at each call. Its setup functions only describe the work, and nothing is
// planted until RunWriteCases calls them with the folder of the case.
std::vector<WriteCase> WriteCases() {
    using P = Planted;
    using C = Content;
    return {
        // Secrets: private, new or replaced, and never handed to another user's file.
        {"a regular file readable by all becomes private", C::Secret, P::ByUs,
         [](const fs::path& d) {
             // The old file starts at 0644, so finding 0600 afterwards proves that a secret does
             // not take over the mode of what it replaces.
             WriteAll(d / "CODE.TBL", kOld, 0644);
             return (d / "CODE.TBL").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "CODE.TBL"), written);
             EXPECT_EQ(ModeOf(d / "CODE.TBL"), 0600u);
         }},
        {"a new secret is its owner's alone, whatever the umask", C::Secret, P::ByUs,
         [](const fs::path& d) { return (d / "CODE.TBL").string(); }, Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "CODE.TBL"), written);
             // This case runs with umask 0, which takes no bits away. The 0600 must therefore come
             // from the writer itself.
             EXPECT_EQ(ModeOf(d / "CODE.TBL"), 0600u);
         },
         0},
        {"our own link replaces the file it points to", C::Secret, P::ByUs,
         [](const fs::path& d) {
             fs::create_directory(d / "keys");
             WriteAll(d / "keys/real.tbl", kOld, 0640);
             // The target is relative, so it is resolved from the folder that holds the link and
             // not from the current folder of the process.
             fs::create_symlink("keys/real.tbl", d / "link.tbl");
             return (d / "link.tbl").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             // Renaming the new file over the name that was given would turn the link into a
             // regular file and leave keys/real.tbl old. The writer has to find the end of the
             // link first and replace the file there.
             EXPECT_TRUE(fs::is_symlink(d / "link.tbl"));
             EXPECT_EQ(ReadAll(d / "keys/real.tbl"), written);
             EXPECT_EQ(ModeOf(d / "keys/real.tbl"), 0600u);
         }},
        {"our own link in a shared folder is followed", C::Secret, P::ByUs,
         [](const fs::path& d) {
             WriteAll(d / "mine.tbl", "ours");
             fs::create_symlink(d / "mine.tbl", d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "mine.tbl"), written);
             EXPECT_TRUE(fs::is_symlink(d / "shared/CODE.TBL"));
         }},
        {"another user's link in a shared folder is refused", C::Secret, P::ByAnotherUser,
         [](const fs::path& d) {
             WriteAll(d / "victim.txt", kVictim);
             // The file behind the link is our own and could be written. The refusal rests on who
             // made the link and where it stands, not on the rights to its target.
             PlantLink((d / "victim.txt").string(), d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Kind::UnsafeLink, EACCES,
         [](const fs::path& d, const std::string&) {
             EXPECT_EQ(ReadAll(d / "victim.txt"), kVictim);
             EXPECT_TRUE(fs::is_symlink(d / "shared/CODE.TBL"));
         }},
        {"another user's link to a folder on the way is refused", C::Secret, P::ByAnotherUser,
         [](const fs::path& d) {
             fs::create_directory(d / "home");
             WriteAll(d / "home/CODE.TBL", kVictim);
             // Here the planted link is a folder in the middle of the path and the last name is a
             // regular file. A check of the last name alone would let this write through.
             PlantLink((d / "home").string(), d / "shared/dir");
             return (d / "shared/dir/CODE.TBL").string();
         },
         Kind::UnsafeLink, EACCES,
         [](const fs::path& d, const std::string&) {
             EXPECT_EQ(ReadAll(d / "home/CODE.TBL"), kVictim);
         }},
        {"another user's dangling link in a shared folder creates nothing", C::Secret,
         P::ByAnotherUser,
         [](const fs::path& d) {
             PlantLink((d / "planted.tbl").string(), d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Kind::UnsafeLink, EACCES,
         [](const fs::path& d, const std::string&) {
             // Had the link been followed, the write would have created planted.tbl at a place
             // that the other user chose. Nothing stood there before, so its absence shows that
             // the refusal came before any creation.
             EXPECT_FALSE(fs::exists(d / "planted.tbl"));
         }},
        {"the shared folder's owner's link is followed", C::Secret, P::ByAnotherUser,
         [](const fs::path& d) {
             // The folder is sticky and open to everyone, as "shared" is, but it has the same
             // owner as the link. Linux makes the same exception under its protected_symlinks
             // rule, and this case holds the writer to it.
             fs::create_directory(d / "theirs");
             ::chmod((d / "theirs").c_str(), 01777);
             GiveToAnotherUser(d / "theirs");
             WriteAll(d / "target.tbl", kOld);
             PlantLink((d / "target.tbl").string(), d / "theirs/CODE.TBL");
             return (d / "theirs/CODE.TBL").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "target.tbl"), written);
         }},
        {"another user's link in a folder that is not shared is followed", C::Secret,
         P::ByAnotherUser,
         [](const fs::path& d) {
             // Mode 0777 differs from that of a shared folder by the sticky bit alone. Without
             // that bit the link rule does not apply, so another user's link is followed here.
             fs::create_directory(d / "open");
             ::chmod((d / "open").c_str(), 0777);
             WriteAll(d / "target.tbl", kOld);
             PlantLink((d / "target.tbl").string(), d / "open/CODE.TBL");
             return (d / "open/CODE.TBL").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "target.tbl"), written);
         }},
        {"a dangling link creates the file it names", C::Secret, P::ByUs,
         [](const fs::path& d) {
             fs::create_directory(d / "keys");
             // The folder exists and the file does not. The link must stay as it is and the new
             // file must appear in keys, with the mode of a new secret.
             fs::create_symlink("keys/new.tbl", d / "CODE.TBL");
             return (d / "CODE.TBL").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_TRUE(fs::is_symlink(d / "CODE.TBL"));
             EXPECT_EQ(ReadAll(d / "keys/new.tbl"), written);
             EXPECT_EQ(ModeOf(d / "keys/new.tbl"), 0600u);
         }},
        // A secret goes into no device but the user's own: /dev/null is root's.
        {"a device behind a link is written in place, if it is ours", C::Secret, P::ByUs,
         [](const fs::path& d) {
             fs::create_symlink("/dev/null", d / "CODE.TBL");
             return (d / "CODE.TBL").string();
         },
         Root() ? Kind::None : Kind::UnsafeForSecret, Root() ? 0 : EACCES,
         [](const fs::path& d, const std::string&) {
             EXPECT_TRUE(fs::is_symlink(d / "CODE.TBL"));
             // Runs whether the write was accepted or refused. A writer that renamed its temporary
             // file over the target would, as root, put a regular file in the place of the
             // system's null device.
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
         }},
        {"another user's named pipe in a shared folder receives nothing", C::Secret,
         P::ByAnotherUser,
         [](const fs::path& d) {
             PlantFifo(d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Kind::UnsafeForSecret, EACCES,
         [](const fs::path& d, const std::string&) {
             // The refusal must also leave the pipe standing: it is neither removed nor replaced
             // by a regular file.
             EXPECT_TRUE(fs::is_fifo(d / "shared/CODE.TBL"));
         },
         022, 0, "ほかのユーザーの名前付きパイプ"},
        {"another user's named pipe anywhere receives no secret", C::Secret, P::ByAnotherUser,
         [](const fs::path& d) {
             // The same pipe outside the shared folder. For a secret the owner of the pipe alone
             // decides, so the folder makes no difference.
             PlantFifo(d / "CODE.TBL");
             return (d / "CODE.TBL").string();
         },
         Kind::UnsafeForSecret, EACCES,
         [](const fs::path& d, const std::string&) { EXPECT_TRUE(fs::is_fifo(d / "CODE.TBL")); }},
        {"another user's pipe behind our own link receives no secret", C::Secret, P::ByAnotherUser,
         [](const fs::path& d) {
             PlantFifo(d / "theirs.fifo");
             // The link is ours and passes the link rule, so the expected kind is UnsafeForSecret
             // and not UnsafeLink: the object at the end of the link is judged separately from the
             // way to it.
             fs::create_symlink(d / "theirs.fifo", d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Kind::UnsafeForSecret, EACCES},
        {"another user's socket anywhere receives no secret", C::Secret, P::ByAnotherUser,
         [](const fs::path& d) {
             PlantSocket(d / "CODE.TBL");
             return (d / "CODE.TBL").string();
         },
         Kind::UnsafeForSecret, EACCES, nullptr, 022, 0, "ほかのユーザーのソケット"},
        {"another user's device in a shared folder receives no secret", C::Secret,
         P::AsAnotherUsersDevice,
         [](const fs::path& d) {
             PlantDevice(d / "shared/CODE.TBL");
             return (d / "shared/CODE.TBL").string();
         },
         Kind::UnsafeForSecret, EACCES, nullptr, 022, 0, "ほかのユーザーのデバイス"},
        {"a named pipe that nobody reads fails at once", C::Secret, P::ByUs,
         [](const fs::path& d) {
             // Opening a pipe for writing without O_NONBLOCK waits until somebody opens it for
             // reading. With the flag it fails at once with ENXIO when there is no reader, which
             // is the error expected here.
             EXPECT_EQ(::mkfifo((d / "CODE.TBL").c_str(), 0600), 0);
             return (d / "CODE.TBL").string();
         },
         Kind::WriteFailed, ENXIO,
         [](const fs::path& d, const std::string&) { EXPECT_TRUE(fs::is_fifo(d / "CODE.TBL")); }},
        // The owner's read-only bit holds, for root too.
        {"a read-only file", C::Secret, P::ByUs,
         [](const fs::path& d) {
             // Permissions alone would not stop this write: root ignores them, and replacing a
             // file by rename needs rights to the folder, not to the file. The writer has to look
             // at the mode itself to keep the file.
             WriteAll(d / "CODE.TBL", kOld, 0444);
             return (d / "CODE.TBL").string();
         },
         Kind::ReadOnly, -1,
         [](const fs::path& d, const std::string&) {
             EXPECT_EQ(ReadAll(d / "CODE.TBL"), kOld);
             EXPECT_EQ(ModeOf(d / "CODE.TBL"), 0444u);
         }},
        {"links in a loop", C::Secret, P::ByUs,
         [](const fs::path& d) {
             // Each link names the other, so following them never reaches a file. The writer must
             // give up with ELOOP and not go round forever.
             fs::create_symlink("b", d / "a");
             fs::create_symlink("a", d / "b");
             return (d / "a").string();
         },
         Kind::WriteFailed, ELOOP},
        {"a file on the way", C::Secret, P::ByUs,
         [](const fs::path& d) {
             // A regular file stands where the path needs a folder, so the error is ENOTDIR and
             // not ENOENT.
             WriteAll(d / "file", "x");
             return (d / "file/CODE.TBL").string();
         },
         Kind::WriteFailed, ENOTDIR},
        {"a folder behind a link", C::Secret, P::ByUs,
         [](const fs::path& d) {
             // The link points to the case's own folder. The name that was given is no folder
             // itself, so the writer learns of EISDIR only after it has followed the link.
             fs::create_symlink(".", d / "here");
             return (d / "here").string();
         },
         Kind::WriteFailed, EISDIR},
        {"a secret that fails half way keeps the old file", C::Secret, P::ByUs,
         [](const fs::path& d) {
             // The limit is 1000 bytes and the content is more than 5000, so the write breaks off
             // part of the way. The old text can survive only if the new one goes to another file
             // and takes the name when it is complete.
             WriteAll(d / "CODE.TBL", kOld, 0600);
             return (d / "CODE.TBL").string();
         },
         Kind::WriteFailed, EFBIG,
         [](const fs::path& d, const std::string&) { EXPECT_EQ(ReadAll(d / "CODE.TBL"), kOld); },
         022, 1000},

        // A new secret only: whatever stands at the name stays, and no empty file ever stands
        // there.
        {"a new secret leaves an existing file alone", C::NewSecret, P::ByUs,
         [](const fs::path& d) {
             // For a new secret a name that is taken is an error in itself, whatever stands there;
             // the next case shows the same for a pipe.
             WriteAll(d / "existing.tbl", kOld, 0600);
             return (d / "existing.tbl").string();
         },
         Kind::Exists, EEXIST,
         [](const fs::path& d, const std::string&) {
             EXPECT_EQ(ReadAll(d / "existing.tbl"), kOld);
         }},
        {"a new secret leaves a named pipe alone", C::NewSecret, P::ByUs,
         [](const fs::path& d) {
             EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
             return (d / "fifo").string();
         },
         Kind::Exists, EEXIST,
         [](const fs::path& d, const std::string&) { EXPECT_TRUE(fs::is_fifo(d / "fifo")); }},
        {"a new secret is made where nothing stands", C::NewSecret, P::ByUs,
         [](const fs::path& d) { return (d / "new.tbl").string(); }, Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "new.tbl"), written);
             // Umask 0 again, so the mode shows what the writer asked for when it only creates.
             EXPECT_EQ(ModeOf(d / "new.tbl"), 0600u);
         },
         0},

        // A user's file: the umask decides a new one's mode; a replaced one keeps its own, and
        // so is never more readable than what it replaces.
        {"a new file takes the umask 022", C::UserFile, P::ByUs,
         [](const fs::path& d) { return (d / "new.txt").string(); }, Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "new.txt"), written);
             // A new user's file gets 0666 without the bits of the umask: 0666 less 022 is 0644.
             // In the next two cases 077 leaves 0600 and 002 leaves 0664.
             EXPECT_EQ(ModeOf(d / "new.txt"), 0644u);
         },
         022},
        {"a new file takes the umask 077", C::UserFile, P::ByUs,
         [](const fs::path& d) { return (d / "new.txt").string(); }, Kind::None, 0,
         [](const fs::path& d, const std::string&) { EXPECT_EQ(ModeOf(d / "new.txt"), 0600u); },
         077},
        {"a new file takes the umask 002", C::UserFile, P::ByUs,
         [](const fs::path& d) { return (d / "new.txt").string(); }, Kind::None, 0,
         [](const fs::path& d, const std::string&) { EXPECT_EQ(ModeOf(d / "new.txt"), 0664u); },
         002},
        {"a replaced file keeps its mode, whatever the umask", C::UserFile, P::ByUs,
         [](const fs::path& d) {
             // Under this case's umask 077 a file made afresh would end as 0600. Finding 0640
             // shows that the mode was carried over from the old file.
             WriteAll(d / "kept.txt", kOld, 0640);
             return (d / "kept.txt").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "kept.txt"), written);
             EXPECT_EQ(ModeOf(d / "kept.txt"), 0640u);
         },
         077},
        {"new content loses the set-user and set-group bits", C::UserFile, P::ByUs,
         [](const fs::path& d) {
             WriteAll(d / "tool", kOld, 0755);
             // The special bits are set after the content is written, because Linux can clear them
             // when a file is written to.
             EXPECT_EQ(::chmod((d / "tool").c_str(), 06755), 0);
             return (d / "tool").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "tool"), written);
             // ModeOf reports the special bits too, so a result of 06755 would show here. The
             // ordinary permissions, 0755, are kept.
             EXPECT_EQ(ModeOf(d / "tool"), 0755u);
         },
         022},
        {"a private file stays private under an open umask", C::UserFile, P::ByUs,
         [](const fs::path& d) {
             // With umask 0 a new file would be open to everyone at 0666. The old 0600 must win,
             // or replacing a private text would publish it.
             WriteAll(d / "private.txt", kOld, 0600);
             return (d / "private.txt").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_EQ(ReadAll(d / "private.txt"), written);
             EXPECT_EQ(ModeOf(d / "private.txt"), 0600u);
         },
         0},
        {"a link's file is replaced and keeps its mode", C::UserFile, P::ByUs,
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             // Neither a fresh file under the default umask, 0644, nor a secret, 0600, would have
             // the mode 0604. Finding it afterwards means it was taken from the target of the
             // link.
             WriteAll(d / "real/target.txt", kOld, 0604);
             fs::create_symlink("real/target.txt", d / "link.txt");
             return (d / "link.txt").string();
         },
         Kind::None, 0,
         [](const fs::path& d, const std::string& written) {
             EXPECT_TRUE(fs::is_symlink(d / "link.txt"));
             EXPECT_EQ(ReadAll(d / "real/target.txt"), written);
             EXPECT_EQ(ModeOf(d / "real/target.txt"), 0604u);
         }},
        {"a read-only file is kept", C::UserFile, P::ByUs,
         [](const fs::path& d) {
             WriteAll(d / "ro.txt", "keep me", 0444);
             return (d / "ro.txt").string();
         },
         Kind::ReadOnly, -1,
         [](const fs::path& d, const std::string&) {
             EXPECT_EQ(ReadAll(d / "ro.txt"), "keep me");
         }},
        {"a full device", C::UserFile, P::ByUs, [](const fs::path&) { return "/dev/full"; },
         Kind::WriteFailed, ENOSPC},
        {"a folder", C::UserFile, P::ByUs,
         [](const fs::path& d) {
             fs::create_directory(d / "folder");
             return (d / "folder").string();
         },
         Kind::WriteFailed, EISDIR},
        {"a pipe nobody reads is no wait", C::UserFile, P::ByUs,
         [](const fs::path& d) {
             // For a pipe that is our own, the rule is the same for a text as for a secret: no
             // reader means ENXIO at once. This case adds the words that the user sees.
             EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
             return (d / "fifo").string();
         },
         Kind::WriteFailed, ENXIO, nullptr, 022, 0, "読み取る側のいないパイプ"},
        // A socket refuses to be opened as a file; the message says it is a socket, not a pipe.
        {"our own socket", C::UserFile, P::ByUs,
         [](const fs::path& d) {
             // Binding creates the socket file, and the file stays when the descriptor is closed.
             // What the writer meets is a socket that nobody serves.
             const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = (d / "socket").string();
             // The field for the path is short, about a hundred bytes. The comparison is strict
             // because the copy below takes the closing NUL along, one byte more than the size of
             // the string.
             EXPECT_LT(path.size(), sizeof address.sun_path);
             std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
             EXPECT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(sock);
             return path;
         },
         Kind::WriteFailed, ENXIO, nullptr, 022, 0, "ソケット"},
        {"a missing folder", C::UserFile, P::ByUs,
         [](const fs::path& d) { return (d / "no/such.txt").string(); }, Kind::WriteFailed, ENOENT},
        {"a text that fails half way keeps the old file", C::UserFile, P::ByUs,
         [](const fs::path& d) {
             WriteAll(d / "letter.txt", kOld, 0644);
             return (d / "letter.txt").string();
         },
         Kind::WriteFailed, EFBIG,
         [](const fs::path& d, const std::string&) { EXPECT_EQ(ReadAll(d / "letter.txt"), kOld); },
         022, 1000},
        // Another user's pipe in a folder that everyone may write would hand them the text.
        {"another user's pipe in a shared folder gets no text", C::UserFile, P::ByAnotherUser,
         [](const fs::path& d) {
             // The secret cases expect UnsafeForSecret for the same planted pipe; a text gives
             // UnsafeSpecial. The kind depends on the content that is written as well as on the
             // target.
             PlantFifo(d / "shared/out.txt");
             return (d / "shared/out.txt").string();
         },
         Kind::UnsafeSpecial, EACCES, nullptr, 022, 0, "ほかのユーザーの名前付きパイプ"},
        {"another user's socket in a shared folder gets no text", C::UserFile, P::ByAnotherUser,
         [](const fs::path& d) {
             PlantSocket(d / "shared/out.txt");
             return (d / "shared/out.txt").string();
         },
         Kind::UnsafeSpecial, EACCES, nullptr, 022, 0, "ほかのユーザーのソケット"},
        {"another user's device in a shared folder gets no text", C::UserFile,
         P::AsAnotherUsersDevice,
         [](const fs::path& d) {
             PlantDevice(d / "shared/out.txt");
             return (d / "shared/out.txt").string();
         },
         Kind::UnsafeSpecial, EACCES, nullptr, 022, 0, "ほかのユーザーのデバイス"},
        {"another user's link in a shared folder gets no text", C::UserFile, P::ByAnotherUser,
         [](const fs::path& d) {
             // The link rule makes no difference between secrets and texts: the kind and the error
             // number are those of the secret case above.
             WriteAll(d / "victim.txt", kVictim);
             PlantLink((d / "victim.txt").string(), d / "shared/out.txt");
             return (d / "shared/out.txt").string();
         },
         Kind::UnsafeLink, EACCES,
         [](const fs::path& d, const std::string&) {
             EXPECT_EQ(ReadAll(d / "victim.txt"), kVictim);
         }},
    };
}

// Every case of the table planted so, with unnamed temporary files and again with the named
// ones of file systems that have none.
void RunWriteCases(test::ScratchFolder& scratch, Planted planted) {
    // The number runs on through both rounds, so a case gets a different folder in the second
    // round and does not find what the first one left.
    int n = 0;
    for (const bool named : {false, true}) {
        // The mode holds for this turn of the loop and ends with the object, so it has to be a
        // named variable. A temporary would be gone before the first case ran.
        const TempMode mode(named);
        for (const WriteCase& c : WriteCases()) {
            if (c.planted != planted) continue;
            SCOPED_TRACE(std::string(c.name) + (named ? " (named temporary file)" : ""));
            const fs::path dir = scratch.CaseFolder("case" + std::to_string(n++));
            const std::string path = c.setUp(dir);
            // An ASSERT that fails inside a setup function leaves only that function. Without this
            // line the case would go on with a half-prepared folder.
            if (::testing::Test::HasFatalFailure()) return;
            // The name of the case is part of the content, so a check cannot be satisfied by the
            // old text or by what another case wrote.
            const std::string written = std::string("written by case ") + c.name;
            // The umask is changed only after the setup, so that the files prepared there do not
            // depend on it, and it is put back before anything is checked. It belongs to the whole
            // process.
            const mode_t old = ::umask(c.umask);
            // For a case with a limit, 5000 dots are added to push the content past it. The checks
            // receive the text without the dots, so such a case must not compare the file with it.
            const FileError error = c.fileSizeLimit != 0
                                        ? WriteWholeWithin(c.fileSizeLimit, path, c.content,
                                                           written + std::string(5000, '.'))
                                        : WriteWhole(path, c.content, written);
            ::umask(old);
            EXPECT_EQ(error.kind, c.kind) << DescribeEnglish(error, path);
            if (c.osError >= 0) {
                EXPECT_EQ(error.osError, c.osError) << std::strerror(error.osError);
            }
            if (c.check) c.check(dir, written);
            // Asked after successes and failures alike: no temporary file may remain in the folder
            // of the case, whichever way the write ended.
            EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
            // A success has no message. The rest of the loop looks at the words of a failure,
            // which must name the path as the user gave it and not the target of a link.
            if (error.ok()) continue;
            EXPECT_NE(DescribeEnglish(error, path).find(path), std::string::npos);
            if (c.japanese != nullptr) {
                const std::string japanese = DescribeJapanese(error, "「" + path + "」");
                EXPECT_NE(japanese.find(c.japanese), std::string::npos) << japanese;
            }
        }
    }
}

TEST_F(FileIOContract, Writer) {
    RunWriteCases(m_scratch, Planted::ByUs);
}

TEST_F(FileIOContract, WriterTargetsPlantedByAnotherUser) {
    std::string why;
    // The reason is printed with the skip, so a run that lacks the privileges does not look like
    // one that tested these cases.
    if (!test::CanActAsAnotherUser(&why)) GTEST_SKIP() << why;
    RunWriteCases(m_scratch, Planted::ByAnotherUser);
}

TEST_F(FileIOContract, WriterDevicesPlantedByAnotherUser) {
    std::string why;
    // Making a device and acting as another user are separate abilities, and these cases need
    // both. They have a test of their own so that the pipe, socket and link cases can still run
    // where devices cannot be made.
    if (!test::CanPlantDevices(&why) || !test::CanActAsAnotherUser(&why)) GTEST_SKIP() << why;
    RunWriteCases(m_scratch, Planted::AsAnotherUsersDevice);
}

// Our own pipe with a reader takes the content in place, secret or not.
TEST_F(FileIOContract, ANamedPipeWithAReaderIsWrittenInPlace) {
    for (const Content content : {Content::Secret, Content::UserFile}) {
        const fs::path fifo = m_scratch.CaseFolder() / "CODE.TBL";
        // mkfifo fails on a name that exists, so each of the two rounds needs a fresh folder for
        // its pipe.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Opened without waiting, the reader is there before the writer looks for one.
        const UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(reader.valid()) << std::strerror(errno);
        // No thread is needed: the 16 bytes fit into the pipe's buffer, so the write finishes
        // before anyone reads them.
        const FileError error = WriteWhole(fifo.string(), content, "through the pipe");
        EXPECT_TRUE(error.ok()) << DescribeEnglish(error, fifo.string());
        char received[64] = {};
        EXPECT_EQ(::read(reader.get(), received, sizeof received), 16);
        EXPECT_EQ(std::string(received), "through the pipe");
        // If the content had gone to a temporary file that then took the name, a regular file
        // would stand here and the reader would have received nothing.
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

// Where the file system has no unnamed files, a write cut short by a signal leaves no named
// temporary file, in either program (both install these handlers); while it is written, that
// file is the owner's alone, whatever mode the finished file will have.
TEST_F(FileIOContract, ASignalDuringAWriteLeavesNothingBehind) {
    // Named temporary files are forced for the whole test. An unnamed one has no entry in the
    // folder, so there would be nothing for a signal to leave behind.
    const TempMode named(true);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const fs::path dir = m_scratch.CaseFolder(std::string("signal") + std::to_string(sig));
        WriteAll(dir / "letter.txt", "the old text", 0644);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::alarm(0);
            // The handlers are installed in the child only, so the test program keeps its own way
            // of answering these signals.
            InstallCleanupHandlers();
            AtomicFileOptions options;
            // The finished file would be readable by all. The mode check in the parent relies on
            // this being different from 0600.
            options.newFileMode = 0644;
            AtomicFile file;
            const bool open = file.Open((dir / "letter.txt").string(), options) &&
                              file.Write("half of the new", 15);
            // One letter tells the parent how far the child got: w when the file is open and half
            // written, f when either step failed.
            const char state = open ? 'w' : 'f';
            (void)!::write(ready[1], &state, 1);
            // The child never commits and never returns, so the destructor of the AtomicFile does
            // not run. Whatever removes the temporary file must have been done by the signal
            // handler.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char state = 0;
        // Waits until the half text is written, so the signal cannot arrive too early. The parent
        // has closed its writing end, so a child that died makes this return 0 and the test fails
        // instead of hanging.
        ASSERT_EQ(::read(ready[0], &state, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(state, 'w');
        const std::vector<std::string> during = Leftovers(dir);
        // This must stop the test when it fails, because the next line uses the first element.
        ASSERT_EQ(during.size(), 1u);
        EXPECT_EQ(ModeOf(during[0]), 0600u) << "half a text is nobody else's to read";
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // After cleaning up, the child must still die of the signal itself and not exit normally,
        // so that a shell or script that started the program can tell it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
        EXPECT_EQ(ReadAll(dir / "letter.txt"), "the old text");
        EXPECT_EQ(ModeOf(dir / "letter.txt"), 0644u);
    }
}

// ---------------------------------------------------------------------------------------------
// The readers

struct ReadCase {
    // One row serves both readers. The mode counts only when the limit is 0, and the fields from
    // the kind to the bytes are compared in full even for a success, where the kind is None and
    // both numbers are 0.
    const char* name;
    std::function<std::string(const fs::path&)> setUp;  // returns the path to read
    // ReadWholeFile with this limit; 0: ReadStart with `mode`, for 1,208 bytes.
    std::size_t wholeLimit;
    ReadMode mode;
    Kind kind;
    int osError;
    unsigned fileType;
    std::string bytes;
    // Runs in a thread of its own, because opening a pipe for writing waits for the reader. Its
    // presence also tells the test that the source is a pipe and not a regular file.
    std::function<void(const fs::path&)> writer = nullptr;  // writes the pipe beside the read
};

constexpr std::size_t kLarge = 64 * 1024 * 1024;

TEST_F(FileIOContract, Readers) {
    const fs::path dir = m_scratch.CaseFolder("read");
    const std::string eight = "12345678";
    const std::string key(1208, 'k');
    // Linux takes a file name as plain bytes, so this folder can be made, and the reader has to
    // pass the path on without converting it.
    const fs::path odd = dir / "\xFF\xFE-\x82\xA0";  // a folder whose name is not UTF-8
    fs::create_directory(odd);
    // The file is longer than a key. Getting exactly the 1,208 bytes back shows that the reader
    // stops there and does not reject the file for its length.
    WriteAll(odd / "CODE.TBL", key + "and more", 0600);
    // All pipe cases share this one pipe. They must run one after another, each with its writer
    // joined, or the bytes of one could reach the next.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const auto fifo = [](const fs::path& d) { return (d / "fifo").string(); };
    // Gives back a function that holds its own copies of the delay and the data, since it runs
    // later in another thread. The open in it blocks until the reader has the pipe open too.
    const auto writeFifo = [](std::chrono::milliseconds delay, std::string data) {
        return [delay, data](const fs::path& d) {
            std::this_thread::sleep_for(delay);
            const int fd = ::open((d / "fifo").c_str(), O_WRONLY);
            if (fd < 0) return;
            // With no data the pipe is opened and closed again. The reader then sees the end at
            // once, which counts as a successful read of 0 bytes and not as a timeout.
            if (!data.empty()) {
                EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
            }
            ::close(fd);
        };
    };
    using M = ReadMode;
    const std::vector<ReadCase> cases = {
        {"a file",
         [](const fs::path& d) {
             WriteAll(d / "a.txt", "あ\r\nb");
             return (d / "a.txt").string();
         },
         kLarge, M::RegularFileOnly, Kind::None, 0, 0, "あ\r\nb"},
        {"bytes after a NUL, and not UTF-8 ones, are read as they are",
         [](const fs::path& d) {
             // The length 3 is given because the text contains a NUL. Without it the string would
             // end after the first byte and the case would test nothing.
             WriteAll(d / "b.bin", std::string("\xFF\0\x82", 3));
             return (d / "b.bin").string();
         },
         kLarge, M::RegularFileOnly, Kind::None, 0, 0, std::string("\xFF\0\x82", 3)},
        {"an empty file",
         [](const fs::path& d) {
             WriteAll(d / "e.txt", "");
             return (d / "e.txt").string();
         },
         kLarge, M::RegularFileOnly, Kind::None, 0, 0, ""},
        {"exactly the limit",
         [&](const fs::path& d) {
             // The limit is inclusive: 8 bytes are accepted with a limit of 8, and the 9 bytes of
             // the next case are refused without handing out any of them.
             WriteAll(d / "8.txt", eight);
             return (d / "8.txt").string();
         },
         8, M::RegularFileOnly, Kind::None, 0, 0, eight},
        {"one byte over the limit",
         [&](const fs::path& d) {
             WriteAll(d / "9.txt", eight + "9");
             return (d / "9.txt").string();
         },
         8, M::RegularFileOnly, Kind::TooLarge, 0, 0, ""},
        // Files of the process file system say they are empty and are not: the limit holds
        // for what is read, not only for what the size said.
        {"a file longer than its size says", [](const fs::path&) { return "/proc/self/maps"; }, 16,
         M::RegularFileOnly, Kind::TooLarge, 0, 0, ""},
        {"a link to a file",
         [](const fs::path& d) {
             WriteAll(d / "real.txt", "linked");
             fs::create_symlink("real.txt", d / "link.txt");
             return (d / "link.txt").string();
         },
         kLarge, M::RegularFileOnly, Kind::None, 0, 0, "linked"},
        {"not found", [](const fs::path& d) { return (d / "missing.txt").string(); }, kLarge,
         M::RegularFileOnly, Kind::OpenFailed, ENOENT, 0, ""},
        {"a dangling link",
         [](const fs::path& d) {
             fs::create_symlink("gone.txt", d / "dangling.txt");
             return (d / "dangling.txt").string();
         },
         kLarge, M::RegularFileOnly, Kind::OpenFailed, ENOENT, 0, ""},
        {"a named pipe, without waiting for a writer", fifo, kLarge, M::RegularFileOnly,
         Kind::NotRegularFile, 0, S_IFIFO, ""},
        {"a folder", [](const fs::path& d) { return d.string(); }, kLarge, M::RegularFileOnly,
         Kind::NotRegularFile, EISDIR, S_IFDIR, ""},
        {"a device", [](const fs::path&) { return "/dev/zero"; }, kLarge, M::RegularFileOnly,
         Kind::NotRegularFile, 0, S_IFCHR, ""},

        // The start of a file or a pipe: a key's 1,208 bytes, the rest left unread.
        {"the start of a file in a folder whose name is not UTF-8",
         [&](const fs::path&) { return (odd / "CODE.TBL").string(); }, 0, M::RegularFileOnly,
         Kind::None, 0, 0, key},
        {"a named pipe in the window", fifo, 0, M::RegularFileOnly, Kind::NotRegularFile, 0,
         S_IFIFO, ""},
        {"a named pipe that nobody writes", fifo, 0, M::WaitForPipe, Kind::TimedOut, 0, 0, ""},
        {"a named pipe whose writer comes late", fifo, 0, M::WaitForPipe, Kind::None, 0, 0, key,
         writeFifo(std::chrono::milliseconds(100), key + "and more")},
        {"a named pipe whose writer leaves without a word", fifo, 0, M::WaitForPipe, Kind::None, 0,
         0, "", writeFifo(std::chrono::milliseconds(100), "")},
        {"a folder, where pipes are read", [](const fs::path& d) { return d.string(); }, 0,
         M::WaitForPipe, Kind::NotRegularFile, EISDIR, S_IFDIR, ""},
        {"a device, where pipes are read", [](const fs::path&) { return "/dev/zero"; }, 0,
         M::WaitForPipe, Kind::NotRegularFile, 0, S_IFCHR, ""},
        {"a device in the window", [](const fs::path&) { return "/dev/null"; }, 0,
         M::RegularFileOnly, Kind::NotRegularFile, 0, S_IFCHR, ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.setUp(dir);
        std::thread writer;
        if (c.writer) writer = std::thread(c.writer, dir);
        FileError error;
        std::string bytes;
        const auto start = Clock::now();
        if (c.wholeLimit != 0) {
            FileBytes file = ReadWholeFile(path, c.wholeLimit);
            error = file.error;
            bytes = std::move(file.bytes);
        } else {
            ReadOptions options;
            options.mode = c.mode;
            // Short enough for a test, yet far longer than the 100 ms that the late writers sleep,
            // so only the pipe without a writer runs into it.
            options.pipeWaitMs = 1500;
            std::string buffer(1208, '\0');
            std::size_t got = 0;
            FileFacts facts;
            error = ReadStart(path, options, buffer.data(), buffer.size(), got, &facts);
            // The buffer always has 1,208 bytes. Cutting it to the number reported keeps unused
            // zeros out of the comparison, and makes a wrong count visible.
            bytes = buffer.substr(0, got);
            if (error.ok()) {
                // The cases of ReadStart that succeed are a regular file without a writer and
                // pipes with one, so having no writer means the same as being regular here.
                EXPECT_EQ(facts.regular, c.writer == nullptr);
            }
        }
        const auto took = Clock::now() - start;
        // A thread that is still joinable when its object is destroyed ends the whole program, so
        // it is joined before any check and before the next case opens the pipe.
        if (writer.joinable()) writer.join();
        EXPECT_EQ(error.kind, c.kind) << DescribeEnglish(error, path);
        EXPECT_EQ(error.osError, c.osError);
        EXPECT_EQ(error.fileType, c.fileType);
        EXPECT_EQ(bytes, c.bytes);
        // The limit is part of the error only when it was exceeded, and must then be the caller's
        // figure, 8 or 16 in these cases. For other results it stays 0.
        EXPECT_EQ(error.limit, c.kind == Kind::TooLarge ? c.wholeLimit : 0);
        if (c.kind == Kind::TimedOut) {
            // The bound lies 100 ms under the wait of 1500 ms, to leave room for coarse timers.
            // The seconds reported are whole ones, rounded up: 1.5 becomes 2.
            EXPECT_GE(took, std::chrono::milliseconds(1400)) << "the writer was waited for";
            EXPECT_EQ(error.seconds, 2);
        }
    }
}

// Root reads anything, so the refusal is asked of another user in a child process.
TEST_F(FileIOContract, ReadWithoutPermission) {
    const fs::path dir = m_scratch.CaseFolder("permission");
    ::chmod(dir.c_str(), 0755);
    ::chmod(m_scratch.Root().c_str(), 0755);
    // Mode 0 denies even the owner, so the test also works when it is not run as root. The folders
    // above were opened to all because a folder that cannot be entered gives EACCES as well and
    // would hide what is tested.
    WriteAll(dir / "secret.txt", "x", 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group. Exit code 2 marks a failure to switch, as opposed to 1 for a read that
        // was not refused.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const FileBytes whole = ReadWholeFile((dir / "secret.txt").string(), kLarge);
        char byte = 0;
        std::size_t got = 0;
        const FileError start =
            ReadStart((dir / "secret.txt").string(), ReadOptions{}, &byte, 1, got);
        // Both readers must be refused when they open the file, with the same kind and error
        // number. The child has only its exit code to report with, so the four conditions become
        // one.
        const bool refused = whole.error.kind == Kind::OpenFailed &&
                             whole.error.osError == EACCES && start.kind == Kind::OpenFailed &&
                             start.osError == EACCES;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit, so a child killed by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The loops under both: every byte through, however the kernel splits them.
TEST(Descriptors, ReadFullAndWriteAllMoveEveryByte) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const UniqueFd in(pipe[0]);
    UniqueFd out(pipe[1]);
    std::string sent(300000, '\0');  // more than a pipe holds: the writes come in pieces
    // The pattern repeats every 256 bytes, and the added i / 251 shifts it as it goes on. Pieces
    // that were lost, doubled or swapped therefore show up in the comparison.
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 251);
    // Writing needs a thread of its own: once the pipe is full the writer waits until somebody
    // reads, and with both ends in one thread neither would go on.
    std::thread writer([&] {
        // The name is qualified because the helper of the same name that writes test files is also
        // in scope here.
        EXPECT_TRUE(kakuren::WriteAll(out.get(), sent.data(), sent.size())) << std::strerror(errno);
        // Closes the writing end. The reader asks for more than is sent, so without this it would
        // wait for the missing bytes forever.
        out.Reset();
    });
    // Ten bytes more than are sent, so the read cannot stop because its buffer is full. It has to
    // go on to the end of the pipe and report it.
    std::string received(sent.size() + 10, '\0');
    std::size_t got = 0;
    bool end = false;
    EXPECT_TRUE(ReadFull(in.get(), received.data(), received.size(), got, end));
    writer.join();
    EXPECT_TRUE(end);
    // Must hold before the comparison, which looks at the first bytes received, as many as were
    // counted.
    ASSERT_EQ(got, sent.size());
    // Compared as a yes or no, so that a failure does not print two strings of 300000 bytes.
    EXPECT_TRUE(received.compare(0, got, sent) == 0);
}

}  // namespace
}  // namespace kakuren
