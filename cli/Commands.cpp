#include "cli/Commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <exception>
#include <string>

#include "cli/ChunkSize.h"
#include "cli/ConvertStream.h"
#include "cli/Phrase.h"
#include "cli/StandardStreams.h"
#include "cli/Streams.h"
#include "cli/Text.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "core/PassphraseKey.h"
#include "core/SecretBuffer.h"
#include "fileio/Descriptor.h"
#include "fileio/ReadFile.h"
#include "keyfile/Fingerprint.h"
#include "keyfile/KeyFile.h"

namespace kakuren::cli {

namespace {

// Every command reads its key the same way (a pipe too); only what a file without a key means
// differs between them.
// "-" is standard input, as for the text.
bool LoadKey(const std::string& path, CCodeTable& table, FileFacts& facts,
             const std::string& noKey) {
    ReadOptions options;
    options.mode = ReadMode::WaitForPipe;
    const bool standardInput = path == "-";
    if (standardInput && WasClosed(STDIN_FILENO)) {
        Report(_("standard input is closed; give the key as a FILE"));
        return false;
    }
    const std::string shown = standardInput ? _("standard input") : ShownName(path);
    const KeyFileStatus status =
        ReadKeyFile(standardInput ? "/dev/stdin" : path, table, options, &facts);
    if (!status.ok()) {
        Report(DescribeEnglish(status, shown));
        return false;
    }
    if (!table.HasKey()) {
        Report(Format(noKey.c_str(), shown));
        return false;
    }
    return true;
}

// Standard output as the key's file: a file of the user's is made private before the key goes
// in (the shell made it with the umask's mode); another user's file receives no key. Pipes
// are what "-" is for.
bool MayWriteKeyToStandardOutput() {
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) != 0) return true;  // the write then reports it
    if (!S_ISREG(st.st_mode)) return true;
    if (st.st_uid != ::geteuid()) {
        Report(_("standard output is another user's file; a key is not written into it"));
        return false;
    }
    if (::fchmod(STDOUT_FILENO, 0600) != 0) {
        Report(Format(_("cannot make standard output private for the key: %s"), ErrnoText(errno)));
        return false;
    }
    return true;
}

const char* NoKeyToConvert() {
    return _(
        "%s: the file holds no key (all its bytes are zero); refusing to pass the text through "
        "unconverted. Make a key with 'kakuren-cli newkey FILE'");
}
// checkkey and fingerprint say the same of every file they cannot take.
const char* NoKeyToCheck() {
    return _("%s: holds no key (all its bytes are zero)");
}

constexpr int kEntries = CCodeTable::BYTE_PAIR_COUNT + CCodeTable::WORD_PAIR_COUNT;

std::string IdentityWarning(const std::string& path) {
    return Format(_("WARNING: %s maps every character to itself: text enciphered with it stays as "
                    "it was. Make a new key with 'kakuren-cli newkey --force FILE'"),
                  path);
}

// The phrase's key into `table`; false after saying why not.
bool KeyFromPhrase(const std::string& source, CCodeTable& table) {
    SecretBuffer phrase(PASSPHRASE_MAX_BYTES);
    if (!ReadPhrase(source, phrase)) return false;
    switch (KeyFromPassphrase(phrase.view(), table)) {
        case PassphraseStatus::Ok:
            return true;
        case PassphraseStatus::Empty:
            Report(_("the phrase is empty; no key was made"));
            return false;
        case PassphraseStatus::TooLong:
            Report(Format(_("the phrase is longer than %s bytes; no key was made"),
                          std::to_string(PASSPHRASE_MAX_BYTES)));
            return false;
        case PassphraseStatus::NotUtf8:
            Report(_("the phrase is not UTF-8 text; no key was made"));
            return false;
        case PassphraseStatus::OutOfMemory:
            Report(Format(_("not enough memory to make a key from a phrase (it takes %s MiB)"),
                          std::to_string(PASSPHRASE_ARGON2_MEMORY_KIB / 1024)));
            return false;
        case PassphraseStatus::Failed:
            break;
    }
    Report(_("cannot make a key from the phrase"));
    return false;
}

}  // namespace

int RunConvert(const Options& options) {
    const auto direction = options.command == Command::Encipher ? ConvertDirection::ToCipher
                                                                : ConvertDirection::ToPlain;
    CCodeTable table;
    FileFacts key;
    if (!LoadKey(options.key, table, key, NoKeyToConvert())) return 1;
    const TextConverter converter(table, direction);
    Input input;
    if (!input.Open(options.input)) return 1;
    Output output;
    if (!output.Open(options.output, key)) return 1;
    const auto encoding =
        options.encoding == Encoding::Utf8 ? StreamEncoding::Utf8 : StreamEncoding::Cp932;
    bool ok = false;
    try {
        ok = ConvertStream(converter, encoding, input, output, kChunkSize, Report);
    } catch (const std::exception& error) {  // the codec's tables could not be built
        Report(error.what());
    }
    if (!ok) {
        output.Abort();
        return 1;
    }
    return output.Commit() ? 0 : 1;
}

int RunNewKey(const Options& options) {
    const std::string& path = options.file;
    const bool toStdout = path == "-";
    if (toStdout) {
        if (WasClosed(STDOUT_FILENO)) {
            Report(_("cannot write the key to standard output: it is closed"));
            return 1;
        }
        if (::isatty(STDOUT_FILENO)) {
            Report(
                _("standard output is a terminal; a key is a secret of binary bytes: "
                  "redirect it to a file or a pipe"));
            return 1;
        }
    }
    CCodeTable table;
    if (!options.passphrase.empty()) {
        if (!KeyFromPhrase(options.passphrase, table)) return 1;
    } else {
        try {
            table.GenerateKey();
        } catch (const std::exception& error) {
            Report(Format(_("cannot make a key: %s"), error.what()));
            return 1;
        }
    }
    // A phrase's key is compared by its fingerprint with the other side's; standard output
    // may be the key itself, so the fingerprint then goes beside it.
    const auto tellFingerprint = [&]() {
        if (options.passphrase.empty()) return true;
        const std::string line = Format(_("fingerprint %s"), KeyFingerprint(table));
        if (toStdout) {
            Report(line);
            return true;
        }
        return Print(line + "\n");
    };
    if (toStdout) {
        if (!MayWriteKeyToStandardOutput()) return 1;
        const KeyBytes bytes = EncodeKey(table);
        if (!WriteAll(STDOUT_FILENO, bytes.data(), bytes.size())) {
            Report(Format(_("cannot write the key to standard output: %s"), ErrnoText(errno)));
            return 1;
        }
        return tellFingerprint() ? 0 : 1;
    }
    // Without --force, the finished key is linked to the name, which fails if anything stands
    // there by then: the name is never claimed early by an empty file.
    const KeyFileStatus status =
        options.force ? WriteKeyFile(path, table) : CreateKeyFile(path, table);
    if (!status.ok()) {
        std::string message = DescribeEnglish(status, ShownName(path));
        if (status.code == KeyFileStatus::Code::File && status.file.kind == FileError::Kind::Exists)
            message = Format(_("%s (use --force to replace it)"), message);
        Report(message);
        return 1;
    }
    return tellFingerprint() ? 0 : 1;
}

int RunCheckKey(const Options& options) {
    const std::string& path = options.file;
    const std::string shown = path == "-" ? _("standard input") : ShownName(path);
    CCodeTable table;
    FileFacts facts;
    if (!LoadKey(path, table, facts, NoKeyToCheck())) return 1;
    const int unchanged = CountFixedPoints(table);
    if (unchanged == kEntries) {
        Report(IdentityWarning(shown));
        return 1;
    }
    std::string line = Format(_("%s: valid key, fingerprint %s"), shown, KeyFingerprint(table));
    if (facts.regular && static_cast<std::size_t>(facts.size) > KEY_FILE_SIZE) {
        const std::size_t extra = static_cast<std::size_t>(facts.size) - KEY_FILE_SIZE;
        line += Format(::dngettext(KAKUREN_TEXT_DOMAIN, " (the %s byte after the key is ignored)",
                                   " (the %s bytes after the key are ignored)", extra),
                       std::to_string(extra));
    }
    if (unchanged > 0) {
        line += Format(::dngettext(KAKUREN_TEXT_DOMAIN,
                                   "; %s of its %s characters maps to itself and stays readable",
                                   "; %s of its %s characters map to themselves and stay readable",
                                   static_cast<unsigned long>(unchanged)),
                       std::to_string(unchanged), std::to_string(kEntries));
    }
    return Print(line + "\n") ? 0 : 1;
}

// A key that leaves every character as it is still has a fingerprint, and scripts get it on
// standard output as for any other; the warning goes beside it on standard error.
int RunFingerprint(const Options& options) {
    const std::string& path = options.file;
    CCodeTable table;
    FileFacts facts;
    if (!LoadKey(path, table, facts, NoKeyToCheck())) return 1;
    if (CountFixedPoints(table) == kEntries)
        Report(IdentityWarning(path == "-" ? _("standard input") : ShownName(path)));
    return Print(KeyFingerprint(table) + "\n") ? 0 : 1;
}

}  // namespace kakuren::cli
