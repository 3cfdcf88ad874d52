// kakuren-cli: enciphers and deciphers text with a KAKUREN key file, makes and checks key files.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AtomicFile.h"
#include "ChunkSize.h"
#include "CodeTable.h"
#include "ConvertStream.h"
#include "ConvertText.h"
#include "KeyFile.h"
#include "TextCodec.h"
#include "Utf8Converter.h"

namespace {

using namespace kakuren;
using kakuren::cli::kChunkSize;

constexpr char kUsage[] =
    "Usage:\n"
    "  kakuren-cli encipher --key FILE [--encoding utf-8|cp932] [INPUT] [--output OUT]\n"
    "  kakuren-cli decipher --key FILE [--encoding utf-8|cp932] [INPUT] [--output OUT]\n"
    "  kakuren-cli newkey [--force] FILE\n"
    "  kakuren-cli checkkey FILE\n"
    "  kakuren-cli --help\n"
    "  kakuren-cli --version\n"
    "\n"
    "encipher, decipher\n"
    "    Convert text with the key in the key file FILE. INPUT is a file, or standard input\n"
    "    when it is left out or \"-\"; the result goes to standard output (also for OUT \"-\"),\n"
    "    or to the file OUT, which is written whole or not at all.\n"
    "    --encoding utf-8  the text is UTF-8 (the default); characters that code page 932\n"
    "                      lacks pass through unchanged\n"
    "    --encoding cp932  the text is code page 932 (Shift_JIS) bytes, converted as they\n"
    "                      are; shift_jis, sjis and windows-31j name it too\n"
    "newkey\n"
    "    Write a fresh random key to FILE (a new file gets mode 0600). An existing file is\n"
    "    replaced only with --force.\n"
    "checkkey\n"
    "    Tell whether FILE holds a valid key.\n"
    "\n"
    "Exit status: 0 done (checkkey: a valid key), 1 failed, 2 wrong usage.\n";

void Report(const std::string& message) {
    const std::string line = "kakuren-cli: " + message + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

int UsageError(const std::string& message) {
    Report(message);
    std::fputs("Try 'kakuren-cli --help'.\n", stderr);
    return 2;
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// ---------------------------------------------------------------------------------------------
// The temporary output file, removed if a signal ends the program before it is renamed.

std::string g_tempPath;  // set before g_tempActive, cleared after
volatile sig_atomic_t g_tempActive = 0;

extern "C" void RemoveTempAndDie(int signal) {
    if (g_tempActive) ::unlink(g_tempPath.c_str());
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void InstallSignalHandlers() {
    // An over-size write is an error to report (EFBIG), not a reason to die.
    ::signal(SIGXFSZ, SIG_IGN);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // nohup and the like: stay ignored
        struct sigaction action {};
        action.sa_handler = RemoveTempAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
        ::sigprocmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &m_old, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t m_old;
};

// ---------------------------------------------------------------------------------------------
// Input and output.

class Input : public cli::ByteSource {
public:
    int fd = 0;
    std::string m_name = "standard input";

    const std::string& name() const override { return m_name; }

    bool Open(const std::string& path) {
        if (path.empty() || path == "-") return true;
        m_name = path;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            Report(path + ": cannot open: " + ErrnoText(errno));
            return false;
        }
        return true;
    }
    ~Input() override {
        if (fd > 0) ::close(fd);
    }

    // Reads until `size` bytes are in or the input ends, so that chunks are whole whether the
    // input is a file or a pipe; from a terminal, what has been typed so far. Returns false on
    // a read error, reported.
    bool ReadFull(std::uint8_t* buffer, std::size_t size, std::size_t& got, bool& end) override {
        got = 0;
        end = false;
        if (m_terminal < 0) m_terminal = ::isatty(fd) ? 1 : 0;
        while (got < size && !(m_terminal == 1 && got > 0)) {
            const ssize_t n = ::read(fd, buffer + got, size - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                Report(m_name + ": cannot read: " + ErrnoText(errno));
                return false;
            }
            if (n == 0) {
                end = true;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int m_terminal = -1;  // not yet known
};

// Standard output, or a file written atomically (AtomicFile). A target that exists and is no
// regular file (/dev/null, a named pipe) is written directly.
class Output : public cli::ByteSink {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() override { Abort(); }

    bool Open(const std::string& path) {
        if (path.empty() || path == "-") return true;  // standard output
        m_name = path;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            m_fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (m_fd < 0) return Failed("cannot open", errno);
            return true;
        }
        const mode_t mask = ::umask(0);
        ::umask(mask);
        bool opened;
        {
            SignalBlock block;
            opened = m_file.Open(path, 0666 & ~mask);
            if (opened) {
                g_tempPath = m_file.tempPath();
                g_tempActive = 1;
            }
        }
        if (!opened) {
            if (m_file.readOnlyTarget()) {
                Report(m_name + ": the file is read-only; it was not replaced");
                return false;
            }
            return Failed("cannot create a temporary file", m_file.error());
        }
        m_atomic = true;
        return true;
    }

    bool Write(const std::uint8_t* data, std::size_t size) override {
        if (m_atomic) {
            if (m_file.Write(data, size)) return true;
            const int error = m_file.error();
            Abort();
            return Failed("cannot write", error);
        }
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return Failed("cannot write", errno);
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Commit() {
        if (m_atomic) {
            bool committed;
            {
                SignalBlock block;
                committed = m_file.Commit();
                g_tempActive = 0;
            }
            m_atomic = false;
            return committed || Failed("cannot write", m_file.error());
        }
        if (m_fd == STDOUT_FILENO) return true;
        const int fd = m_fd;
        m_fd = STDOUT_FILENO;
        return ::close(fd) == 0 || Failed("cannot write", errno);
    }

    void Abort() {
        if (m_atomic) {
            SignalBlock block;
            m_file.Abort();
            g_tempActive = 0;
            m_atomic = false;
        } else if (m_fd != STDOUT_FILENO && m_fd >= 0) {
            ::close(m_fd);
            m_fd = STDOUT_FILENO;
        }
    }

private:
    bool Failed(const char* what, int error) {
        Report(m_name + ": " + what + ": " + ErrnoText(error));
        return false;
    }

    int m_fd = STDOUT_FILENO;
    bool m_atomic = false;
    AtomicFile m_file;
    std::string m_name = "standard output";
};

// ---------------------------------------------------------------------------------------------
// Conversion.

bool LoadKey(const std::string& path, CCodeTable& table) {
    const KeyFileStatus status = ReadKeyFile(path, table);
    if (!status.ok()) {
        Report(DescribeEnglish(status, path));
        return false;
    }
    if (!table.HasKey()) {
        Report(path +
               ": the file holds no key (all its bytes are zero); refusing to pass the text "
               "through unconverted. Make a key with 'kakuren-cli newkey FILE'");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Commands.

struct Options {
    std::optional<std::string> key;
    std::optional<std::string> encoding;
    std::optional<std::string> output;
    bool force = false;
    std::vector<std::string> files;
};

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Parses the arguments after the command. Returns -1 to go on, else the exit status.
int ParseOptions(const std::string& command, int argc, char** argv, Options& options) {
    const bool converts = command == "encipher" || command == "decipher";
    bool onlyFiles = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        std::optional<std::string>* slot = nullptr;
        if (converts && name == "--key") slot = &options.key;
        if (converts && name == "--encoding") slot = &options.encoding;
        if (converts && name == "--output") slot = &options.output;
        if (slot != nullptr) {
            if (slot->has_value()) return UsageError("option " + name + " given twice");
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return UsageError("option " + name + " needs a value");
            }
            if (value.empty()) return UsageError("option " + name + " needs a value");
            *slot = value;
        } else if (command == "newkey" && arg == "--force") {
            options.force = true;
        } else {
            return UsageError("unknown option '" + arg + "' for " + command);
        }
    }
    return -1;
}

int RunConvert(const std::string& command, const Options& options) {
    if (!options.key) return UsageError(command + ": --key FILE is required");
    if (options.files.size() > 1) return UsageError(command + ": more than one input file");
    bool utf8Mode = true;
    if (options.encoding) {
        const std::string e = Lower(*options.encoding);
        if (e == "cp932" || e == "shift_jis" || e == "sjis" || e == "windows-31j") {
            utf8Mode = false;
        } else if (e != "utf-8" && e != "utf8") {
            return UsageError("unknown encoding '" + *options.encoding + "' (use utf-8 or cp932)");
        }
    }
    const auto direction =
        command == "encipher" ? ConvertDirection::ToCipher : ConvertDirection::ToPlain;

    CCodeTable table;
    if (!LoadKey(*options.key, table)) return 1;
    const TextConverter converter(table, direction);
    std::optional<Utf8Converter> utf8Converter;
    if (utf8Mode) {
        try {
            utf8Converter.emplace(converter);
        } catch (const std::exception& error) {
            Report(error.what());
            return 1;
        }
    }

    Input input;
    if (!input.Open(options.files.empty() ? std::string() : options.files[0])) return 1;
    Output output;
    if (!output.Open(options.output.value_or(std::string()))) return 1;
    const bool ok = utf8Mode ? cli::ConvertUtf8(*utf8Converter, input, output, kChunkSize, Report)
                             : cli::ConvertBytes(converter, input, output, kChunkSize);
    if (!ok) {
        output.Abort();
        return 1;
    }
    return output.Commit() ? 0 : 1;
}

int RunNewKey(const Options& options) {
    if (options.files.size() != 1) return UsageError("newkey: give exactly one FILE");
    const std::string& path = options.files[0];
    CCodeTable table;
    try {
        table.GenerateKey();
    } catch (const std::exception& error) {
        Report(std::string("cannot make a key: ") + error.what());
        return 1;
    }
    bool placeholder = false;
    if (!options.force) {
        // Claim the name first (O_EXCL), so that a file that appears meanwhile is never
        // replaced; WriteKeyFile then replaces our empty placeholder atomically.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                Report(path + ": already exists; it was not replaced (use --force to replace it)");
            } else {
                Report(path + ": cannot create: " + ErrnoText(errno));
            }
            return 1;
        }
        ::fchmod(fd, 0600);  // whatever the umask
        ::close(fd);
        placeholder = true;
    }
    const KeyFileStatus status = WriteKeyFile(path, table);
    if (!status.ok()) {
        if (placeholder) ::unlink(path.c_str());
        Report(DescribeEnglish(status, path));
        return 1;
    }
    return 0;
}

int RunCheckKey(const Options& options) {
    if (options.files.size() != 1) return UsageError("checkkey: give exactly one FILE");
    const std::string& path = options.files[0];
    CCodeTable table;
    const KeyFileStatus status = ReadKeyFile(path, table);
    if (!status.ok()) {
        Report(DescribeEnglish(status, path));
        return 1;
    }
    if (!table.HasKey()) {
        Report(path + ": holds no key (all its bytes are zero)");
        return 1;
    }
    std::string line = path + ": valid key";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) > KEY_FILE_SIZE) {
        line += " (the " + std::to_string(static_cast<std::size_t>(st.st_size) - KEY_FILE_SIZE) +
                " bytes after it are ignored)";
    }
    line += "\n";
    std::fputs(line.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    InstallSignalHandlers();
    if (argc < 2) return UsageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::fputs("kakuren-cli " KAKUREN_VERSION "\n", stdout);
        return 0;
    }
    if (command != "encipher" && command != "decipher" && command != "newkey" &&
        command != "checkkey") {
        return UsageError("unknown command '" + command + "'");
    }
    Options options;
    const int status = ParseOptions(command, argc, argv, options);
    if (status >= 0) return status;
    if (command == "newkey") return RunNewKey(options);
    if (command == "checkkey") return RunCheckKey(options);
    return RunConvert(command, options);
}
