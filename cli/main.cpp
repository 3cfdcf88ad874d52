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

#include "cli/ChunkSize.h"
#include "cli/ConvertStream.h"
#include "codec/TextCodec.h"
#include "codec/Utf8Converter.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "keyfile/AtomicFile.h"
#include "keyfile/Descriptor.h"
#include "keyfile/KeyFile.h"

namespace {

using namespace kakuren;
using kakuren::cli::kChunkSize;

constexpr char kUsage[] =
    "Usage:\n"
    "  kakuren-cli encipher --key FILE [--encoding utf-8|cp932] [INPUT] [--output OUT]\n"
    "  kakuren-cli decipher --key FILE [--encoding utf-8|cp932] [INPUT] [--output OUT]\n"
    "  kakuren-cli newkey [--force] FILE|-\n"
    "  kakuren-cli checkkey FILE\n"
    "  kakuren-cli --help\n"
    "  kakuren-cli --version\n"
    "\n"
    "encipher, decipher\n"
    "    Convert text with the key in the key file FILE. INPUT is a file, or standard input\n"
    "    when it is left out or \"-\"; the result goes to standard output (also for OUT \"-\"),\n"
    "    or to the file OUT, which is written whole or not at all and keeps the mode of the\n"
    "    file it replaces. OUT may be INPUT, but not the key file.\n"
    "    --encoding utf-8  the text is UTF-8 (the default); characters that code page 932\n"
    "                      lacks pass through unchanged\n"
    "    --encoding cp932  the text is code page 932 (Shift_JIS) bytes, converted as they\n"
    "                      are; shift_jis, sjis and windows-31j name it too\n"
    "newkey\n"
    "    Write a fresh random key to FILE, with mode 0600, or to standard output for \"-\".\n"
    "    An existing file is replaced only with --force.\n"
    "checkkey\n"
    "    Tell whether FILE holds a valid key, and how many characters it leaves as they are.\n"
    "\n"
    "A key file may be a pipe (--key <(...)); if nothing writes to it within a few seconds,\n"
    "the program gives up. In a folder that everyone may write (such as /tmp), a symbolic\n"
    "link that another user owns is not followed.\n"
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
// Signals and standard streams.

extern "C" void RemoveTempAndDie(int signal) {
    AtomicFile::RemoveTemporaryFiles();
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

// The standard streams that were closed when the program started. /dev/null, open for
// reading only, holds their numbers, so that no file of ours takes one of them (and is read
// as input or overwritten as output), and any write to them fails.
bool g_closed[3] = {false, false, false};

void GuardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        g_closed[fd] = true;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

bool Print(const std::string& text) {
    if (g_closed[STDOUT_FILENO]) {
        Report("cannot write to standard output: it is closed");
        return false;
    }
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        Report("cannot write to standard output: " + ErrnoText(errno));
        return false;
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Input and output.

class Input : public cli::ByteSource {
public:
    int fd = 0;
    std::string m_name = "standard input";

    const std::string& name() const override { return m_name; }

    bool Open(const std::string& path) {
        if (path.empty() || path == "-") {
            if (!g_closed[STDIN_FILENO]) return true;
            Report("standard input is closed; give an INPUT file or redirect the input");
            return false;
        }
        m_name = path;
        fd = AboveStandardStreams(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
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

// Standard output, or a file written atomically (AtomicFile), which writes a pipe or a device
// in place.
class Output : public cli::ByteSink {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() override { Abort(); }

    // `key` is the key file, which the output must never replace.
    bool Open(const std::string& path, const KeyFileFacts& key) {
        if (path.empty() || path == "-") {
            if (!g_closed[STDOUT_FILENO]) return true;
            Report("standard output is closed; give --output FILE or redirect the output");
            return false;
        }
        m_name = path;
        const mode_t mask = ::umask(0);
        ::umask(mask);
        AtomicFileOptions options;
        options.newFileMode = 0666 & ~mask;
        options.waitForReader = true;  // as the shell's ">" waits
        if (!m_file.Open(path, options)) {
            switch (m_file.refusal()) {
                case AtomicFile::Refusal::ReadOnly:
                    Report(m_name + ": the file is read-only; it was not replaced");
                    return false;
                case AtomicFile::Refusal::UnsafeLink: {
                    KeyFileStatus status;
                    status.code = KeyFileStatus::Code::UnsafeLink;
                    Report(DescribeEnglish(status, m_name));
                    return false;
                }
                default:
                    return Failed("cannot write", m_file.error());
            }
        }
        const struct stat& target = m_file.targetStat();
        if (m_file.targetExists() && target.st_dev == key.device && target.st_ino == key.inode) {
            m_file.Abort();
            Report(m_name + ": is the key file; refusing to write the output over it");
            return false;
        }
        m_toFile = true;
        return true;
    }

    bool Write(const std::uint8_t* data, std::size_t size) override {
        if (m_toFile) {
            if (m_file.Write(data, size)) return true;
            return Failed("cannot write", m_file.error());
        }
        return WriteAll(STDOUT_FILENO, data, size) || Failed("cannot write", errno);
    }

    bool Commit() {
        if (!m_toFile) return true;
        m_toFile = false;
        return m_file.Commit() || Failed("cannot write", m_file.error());
    }

    void Abort() {
        m_file.Abort();
        m_toFile = false;
    }

private:
    bool Failed(const char* what, int error) {
        Report(m_name + ": " + what + ": " + ErrnoText(error));
        return false;
    }

    bool m_toFile = false;
    AtomicFile m_file;
    std::string m_name = "standard output";
};

// ---------------------------------------------------------------------------------------------
// Conversion.

bool LoadKey(const std::string& path, CCodeTable& table, KeyFileFacts& facts) {
    KeyReadOptions options;
    options.mode = KeyReadMode::WaitForPipe;
    const KeyFileStatus status = ReadKeyFile(path, table, options, &facts);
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
        if (arg == "--help" || arg == "-h") return Print(kUsage) ? 0 : 1;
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
    KeyFileFacts key;
    if (!LoadKey(*options.key, table, key)) return 1;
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
    if (!output.Open(options.output.value_or(std::string()), key)) return 1;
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
    if (path == "-") {
        if (g_closed[STDOUT_FILENO]) {
            Report("cannot write the key to standard output: it is closed");
            return 1;
        }
        if (::isatty(STDOUT_FILENO)) {
            Report(
                "standard output is a terminal; a key is a secret of binary bytes: "
                "redirect it to a file or a pipe");
            return 1;
        }
    }
    CCodeTable table;
    try {
        table.GenerateKey();
    } catch (const std::exception& error) {
        Report(std::string("cannot make a key: ") + error.what());
        return 1;
    }
    if (path == "-") {
        const KeyBytes bytes = EncodeKey(table);
        if (WriteAll(STDOUT_FILENO, bytes.data(), bytes.size())) return 0;
        Report("cannot write the key to standard output: " + ErrnoText(errno));
        return 1;
    }
    // Without --force, the finished key is linked to the name, which fails if anything stands
    // there by then: the name is never claimed early by an empty file.
    const KeyFileStatus status =
        options.force ? WriteKeyFile(path, table) : CreateKeyFile(path, table);
    if (!status.ok()) {
        std::string message = DescribeEnglish(status, path);
        if (status.code == KeyFileStatus::Code::AlreadyExists)
            message += " (use --force to replace it)";
        Report(message);
        return 1;
    }
    return 0;
}

int RunCheckKey(const Options& options) {
    if (options.files.size() != 1) return UsageError("checkkey: give exactly one FILE");
    const std::string& path = options.files[0];
    CCodeTable table;
    KeyReadOptions readOptions;
    readOptions.mode = KeyReadMode::WaitForPipe;
    KeyFileFacts facts;
    const KeyFileStatus status = ReadKeyFile(path, table, readOptions, &facts);
    if (!status.ok()) {
        Report(DescribeEnglish(status, path));
        return 1;
    }
    if (!table.HasKey()) {
        Report(path + ": holds no key (all its bytes are zero)");
        return 1;
    }
    constexpr int kEntries = CCodeTable::BYTE_PAIR_COUNT + CCodeTable::WORD_PAIR_COUNT;
    const int unchanged = CountFixedPoints(table);
    if (unchanged == kEntries) {
        Report("WARNING: " + path +
               " maps every character to itself: text enciphered with it stays as it was. "
               "Make a new key with 'kakuren-cli newkey --force FILE'");
        return 1;
    }
    std::string line = path + ": valid key";
    if (facts.regular && static_cast<std::size_t>(facts.size) > KEY_FILE_SIZE) {
        line += " (the " + std::to_string(static_cast<std::size_t>(facts.size) - KEY_FILE_SIZE) +
                " bytes after it are ignored)";
    }
    if (unchanged > 0) {
        line += "; " + std::to_string(unchanged) + " of its " + std::to_string(kEntries) +
                " characters map to themselves and stay readable";
    }
    return Print(line + "\n") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    GuardStandardStreams();
    InstallSignalHandlers();
    if (argc < 2) return UsageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") return Print(kUsage) ? 0 : 1;
    if (command == "--version") return Print("kakuren-cli " KAKUREN_VERSION "\n") ? 0 : 1;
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
