/*
 * Turns the argument list into an Options value or a UsageError, without reading any file or
 * running the command. Control takes two passes: getopt_long walks the words and collects them as
 * they come in a Given, then Check compares that with what the chosen command takes and fills in
 * the Options. The split is needed because options may stand before the command, so whether one
 * fits cannot be judged when it is met. The first error found ends the parse and is returned, not
 * printed; ReportUsageError prints it.
 */
#include "cli/CommandLine.h"

#include <getopt.h>

#include <cstdio>
#include <optional>

#include "cli/StandardStreams.h"
#include "cli/Text.h"

namespace kakuren::cli {

namespace {

constexpr char kProgram[] = "kakuren-cli";

// The leading "-" makes getopt hand over files in their place (as option 1) instead of
// moving them to the end, whatever POSIXLY_CORRECT says, so that the first one is the command.
// The ":" after it keeps getopt quiet: its errors are worded here, in the user's language.
constexpr char kShortOptions[] = "-:k:o:e:p:fh";
// getopt itself fixes this value: it returns 1 for an argument that is no option when the short
// options begin with "-".
constexpr int kFile = 1;
// Lies above every char value, so it can never be taken for a letter that getopt returns.
constexpr int kVersion = 0x100;  // no short form

// Each short letter is also the value of its long form, so both reach the same case in
// ParseCommandLine. The row of nulls ends the table for getopt and for LongOptionNamed alike.
// getopt_long also takes an unambiguous beginning of a name, such as --enc, so a new option can
// make a shortened form ambiguous.
const option kLongOptions[] = {
    {"key", required_argument, nullptr, 'k'},        {"output", required_argument, nullptr, 'o'},
    {"encoding", required_argument, nullptr, 'e'},   {"force", no_argument, nullptr, 'f'},
    {"passphrase", required_argument, nullptr, 'p'}, {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},     {nullptr, 0, nullptr, 0},
};

// One message, so that a translation can lay the whole of it out anew.
constexpr char kHelp[] = N_(
    "Usage:\n"
    "  kakuren-cli encipher --key FILE [--encoding utf-8|cp932] [INPUT] [--output OUT]\n"
    "  kakuren-cli decipher --key FILE [--encoding utf-8|cp932] [INPUT] [--output OUT]\n"
    "  kakuren-cli newkey [--force] [--passphrase PHRASEFILE|-] FILE|-\n"
    "  kakuren-cli checkkey FILE\n"
    "  kakuren-cli fingerprint FILE\n"
    "  kakuren-cli --help\n"
    "  kakuren-cli --version\n"
    "\n"
    "encipher, decipher\n"
    "    Convert text with the key in the key file FILE. INPUT is a file, or standard input\n"
    "    when it is left out or \"-\"; the result goes to standard output (also for OUT \"-\"),\n"
    "    or to the file OUT, which is written whole or not at all and keeps the mode of the\n"
    "    file it replaces. OUT may be INPUT, but not the key file.\n"
    "newkey\n"
    "    Write a fresh random key to FILE, with mode 0600, or to standard output for \"-\".\n"
    "    An existing file is replaced only with --force.\n"
    "    With --passphrase, the key is made from a phrase instead: the same phrase gives the\n"
    "    same key everywhere, in the window too, so two people who agree on a phrase hold\n"
    "    the same key without passing a file. The phrase is read from PHRASEFILE, whose last\n"
    "    line end (one LF or CR LF) is not part of it, or from standard input for \"-\"; on a\n"
    "    terminal it is asked for twice and not shown. The key's fingerprint is printed.\n"
    "    Anyone who guesses the phrase has the key: a short or well-known phrase is\n"
    "    guessed quickly. Choose several words that belong to no saying.\n"
    "checkkey\n"
    "    Tell whether FILE holds a valid key, its fingerprint, and how many characters it\n"
    "    leaves as they are.\n"
    "fingerprint\n"
    "    Print the fingerprint of the key in FILE alone, such as 3F2A-91C0-5B7E-0D44-A19C:\n"
    "    the same key gives the same fingerprint everywhere, so two people can compare\n"
    "    theirs to tell whether they hold the same key without showing it.\n"
    "\n"
    "Options, before or after the command:\n"
    "  -k, --key FILE        the key file (encipher, decipher)\n"
    "  -e, --encoding utf-8  the text is UTF-8 (the default); characters that code page 932\n"
    "                        lacks pass through unchanged\n"
    "  -e, --encoding cp932  the text is code page 932 (Shift_JIS) bytes, converted as they\n"
    "                        are; shift_jis, sjis and windows-31j name it too\n"
    "  -o, --output OUT      where the result goes (encipher, decipher)\n"
    "  -f, --force           replace an existing FILE (newkey)\n"
    "  -p, --passphrase PHRASEFILE\n"
    "                        make the key from the phrase in PHRASEFILE, \"-\" for standard\n"
    "                        input (newkey)\n"
    "  -h, --help            show this help\n"
    "      --version         show the version and the licence\n"
    "  --                    every later argument is a file, even one that begins with \"-\"\n"
    "A value follows its option as the next argument, or joined to it: --key=FILE, -kFILE.\n"
    "\n"
    "A key file may be a pipe (--key <(...)); if nothing writes to it within a few seconds,\n"
    "the program gives up. In a folder that everyone may write (such as /tmp), a symbolic\n"
    "link that another user owns is not followed.\n"
    "\n"
    "Exit status: 0 done (checkkey: a valid key), 1 failed, 2 wrong usage.\n");

// Changes ASCII letters only and ignores the locale, so a name compares the same under every
// language setting.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The match is exact, case included. Help and Version have no name here, since they are reached
// only by --help and --version.
std::optional<Command> CommandNamed(const std::string& name) {
    if (name == "encipher") return Command::Encipher;
    if (name == "decipher") return Command::Decipher;
    if (name == "newkey") return Command::NewKey;
    if (name == "checkkey") return Command::CheckKey;
    if (name == "fingerprint") return Command::Fingerprint;
    return std::nullopt;
}

// What the command line says, before it is checked against the command.
struct Given {
    // An empty optional means "not given", which Check must tell apart from a value that was given
    // and does not fit.
    std::optional<std::string> command;
    std::optional<std::string> key;
    std::optional<std::string> output;
    std::optional<std::string> encoding;
    bool force = false;
    std::optional<std::string> passphrase;
    // The bare words after the command, in their order; how many are allowed depends on the
    // command.
    std::vector<std::string> files;
};

// Stores the value of an option that may be given only once: "-k a --key b" is an error, where
// overwriting would silently drop the first file.
std::optional<UsageError> Take(std::optional<std::string>& slot, const char* name,
                               const char* value) {
    if (slot) return UsageError{Format(_("option --%s given twice"), name)};
    // Catches "--key=" and an empty shell variable. For the passphrase it matters most: an empty
    // Options::passphrase means none, so newkey would go on to make a random key.
    if (*value == '\0') return UsageError{Format(_("option --%s needs a value"), name)};
    slot = value;
    return std::nullopt;
}

// The long option whose value is `value`; null for none.
const char* LongOptionNamed(int value) {
    for (const option* o = kLongOptions; o->name != nullptr; ++o)
        if (o->val == value) return o->name;
    return nullptr;
}

// What getopt found wrong, worded as getopt words it. `word` is the argument it last took
// whole: for a missing value, the option itself.
UsageError GetoptError(int result, const char* word) {
    // getopt leaves in optopt the letter or long option value at fault, or 0 for a long option it
    // does not know.
    const char* name = LongOptionNamed(optopt);
    const std::string letter(1, static_cast<char>(optopt));
    if (result == ':') {
        // "-k" and "--key" without a value both leave 'k' in optopt; only the word itself shows
        // which form the user wrote.
        const bool isLong = word != nullptr && std::string(word).rfind("--", 0) == 0;
        if (isLong && name != nullptr)
            return UsageError{Format(_("option '--%s' requires an argument"), name)};
        return UsageError{Format(_("option requires an argument -- '%s'"), letter)};
    }
    // Only a long option is given a value it does not take; an unknown letter is no option's.
    if (optopt == 0) return UsageError{Format(_("unrecognized option '%s'"), word ? word : "")};
    if (name != nullptr)
        return UsageError{Format(_("option '--%s' doesn't allow an argument"), name)};
    return UsageError{Format(_("invalid option -- '%s'"), letter)};
}

// Checks what was given against what the command takes.
std::variant<Options, UsageError> Check(const Given& given, Command command) {
    // The caller must have set given.command; the reference is used in nearly every message below.
    const std::string& name = *given.command;
    const bool converts = command == Command::Encipher || command == Command::Decipher;
    // Options of another command are refused, not ignored, so a misplaced --output or --force
    // cannot seem to have worked.
    const auto notFor = [&](const char* option) {
        return UsageError{Format(_("option --%s does not go with %s"), option, name)};
    };
    if (!converts && given.key) return notFor("key");
    if (!converts && given.output) return notFor("output");
    if (!converts && given.encoding) return notFor("encoding");
    if (command != Command::NewKey && given.force) return notFor("force");
    if (command != Command::NewKey && given.passphrase) return notFor("passphrase");
    for (const std::string& file : given.files)
        if (file.empty()) return UsageError{Format(_("%s: a file name is empty"), name)};

    Options options;
    options.command = command;
    if (!converts) {
        // The "-" of newkey counts as this one FILE, so even standard output has to be named.
        if (given.files.size() != 1)
            return UsageError{Format(_("%s: give exactly one FILE"), name)};
        options.file = given.files[0];
        options.force = given.force;
        if (given.passphrase) options.passphrase = *given.passphrase;
        return options;
    }
    if (!given.key) return UsageError{Format(_("%s: --key FILE is required"), name)};
    if (given.files.size() > 1) return UsageError{Format(_("%s: more than one input file"), name)};
    options.key = *given.key;
    if (!given.files.empty()) options.input = given.files[0];
    // Input is "-" by default, so "encipher --key -" without an INPUT is refused here too: one
    // stream cannot supply both.
    if (options.key == "-" && options.input == "-")
        return UsageError{
            Format(_("%s: the key and the text cannot both come from standard input"), name)};
    if (given.output) options.output = *given.output;
    if (given.encoding) {
        // Only the comparison uses the lowered copy; the error below quotes the name as the user
        // typed it.
        const std::string e = Lower(*given.encoding);
        if (e == "cp932" || e == "shift_jis" || e == "sjis" || e == "windows-31j") {
            // The two UTF-8 spellings need no branch of their own, because Options starts out as
            // Utf8.
            options.encoding = Encoding::Cp932;
        } else if (e != "utf-8" && e != "utf8") {
            return UsageError{
                Format(_("unknown encoding '%s' (use utf-8 or cp932)"), *given.encoding)};
        }
    }
    return options;
}

}  // namespace

// Works through getopt's global variables, so two calls must not overlap in different threads.
std::variant<Options, UsageError> ParseCommandLine(const std::vector<std::string>& args) {
    // getopt names the program in its messages by argv[0], whatever path it was started by.
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.emplace_back(kProgram);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers, and optarg later, point into the strings of words, which must therefore not
    // grow or change until parsing ends. What is kept is copied into given.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Given given;
    // The first bare word becomes the command and the later ones its files. An unknown command is
    // reported at once, before any later argument is looked at.
    const auto addFile = [&](const char* word) -> std::optional<UsageError> {
        if (given.command) {
            given.files.emplace_back(word);
            return std::nullopt;
        }
        given.command = word;
        if (!CommandNamed(word))
            return UsageError{Format(_("unknown command '%s'"), *given.command)};
        return std::nullopt;
    };
    // getopt's position outlives a call; without this reset, a second parse in the same process
    // would go on from where the first one stopped.
    optind = 0;  // starts afresh, environment included
    opterr = 0;
    for (;;) {
        const int option = ::getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (option == -1) break;
        std::optional<UsageError> error;
        switch (option) {
            case kFile:
                error = addFile(optarg);
                break;
            case 'k':
                error = Take(given.key, "key", optarg);
                break;
            case 'o':
                error = Take(given.output, "output", optarg);
                break;
            case 'e':
                error = Take(given.encoding, "encoding", optarg);
                break;
            case 'f':
                // Repeating --force is harmless, so it does not go through Take.
                given.force = true;
                break;
            case 'p':
                error = Take(given.passphrase, "passphrase", optarg);
                break;
            case 'h':
                // Returns at once, without needing a command or Check: "encipher --help" shows the
                // help though the key is missing. An error earlier on the line still wins, and
                // whatever follows is not read.
                return Options{.command = Command::Help};
            case kVersion:
                return Options{.command = Command::Version};
            default:
                // Receives '?' and ':'. For an unknown long option or a missing value, getopt has
                // already stepped past the word, so it stands just before optind.
                return GetoptError(option, argv[optind - 1]);
        }
        if (error) return *error;
    }
    // Goes through addFile as well, so in "-- encipher text" the first word is still the command.
    for (int i = optind; i < argc; ++i) {  // after "--"
        if (const auto error = addFile(argv[i])) return *error;
    }
    // Reached with no arguments at all, or with options alone, such as "--force".
    if (!given.command) return UsageError{_("no command given")};
    // The dereference is sound because addFile has already rejected every name that CommandNamed
    // does not know.
    return Check(given, *CommandNamed(*given.command));
}

// Returns the exit status, so that a caller can report and leave in one statement.
int ReportUsageError(const UsageError& error) {
    Report(error.message);
    std::fputs(_("Try 'kakuren-cli --help'.\n"), stderr);
    std::fflush(stderr);
    return kUsageStatus;
}

// kHelp holds the untranslated text; the translation is looked up here, at the time of the call.
const char* HelpText() {
    return _(kHelp);
}

}  // namespace kakuren::cli
