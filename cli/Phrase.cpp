#include "cli/Phrase.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/StandardStreams.h"
#include "cli/Text.h"
#include "core/PassphraseKey.h"
#include "keyfile/CleanupSignals.h"
#include "keyfile/KeyFile.h"

namespace kakuren::cli {

namespace {

// Room for the longest phrase and the line end after it.
constexpr std::size_t kPhraseRoom = PASSPHRASE_MAX_BYTES + 2;

void StripLineEnd(SecretBuffer& phrase) {
    const std::string_view text = phrase.view();
    if (text.ends_with("\r\n")) {
        phrase.Resize(text.size() - 2);
    } else if (text.ends_with('\n')) {
        phrase.Resize(text.size() - 1);
    }
}

void ReportTooLong() {
    Report(Format(_("the phrase is longer than %s bytes; no key was made"),
                  std::to_string(PASSPHRASE_MAX_BYTES)));
}

// One line typed at the terminal, without its line end. False at the end of input or on an
// error, which are reported.
bool ReadTypedLine(const char* prompt, SecretBuffer& line) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    line.Resize(0);
    bool tooLong = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Report(Format(_("cannot read the phrase: %s"), ErrnoText(errno)));
            return false;
        }
        if (n == 0) {
            Report(_("no phrase was typed; no key was made"));
            return false;
        }
        if (c == '\n') break;
        if (!line.Append({&c, 1})) tooLong = true;
        WipeMemory(&c, 1);
    }
    if (tooLong) {
        ReportTooLong();
        return false;
    }
    return true;
}

bool AskTwice(SecretBuffer& phrase) {
    const HiddenInput hidden(STDIN_FILENO);
    if (!hidden.ok()) {
        Report(Format(_("cannot turn off the terminal's echo: %s"), ErrnoText(errno)));
        return false;
    }
    if (!ReadTypedLine(_("Phrase: "), phrase)) return false;
    SecretBuffer again(phrase.capacity());
    if (!ReadTypedLine(_("The same phrase again: "), again)) return false;
    if (phrase.view() != again.view()) {
        Report(_("the two phrases differ; no key was made"));
        return false;
    }
    return true;
}

}  // namespace

bool ReadPhrase(const std::string& source, SecretBuffer& phrase) {
    SecretBuffer read(kPhraseRoom);
    const bool standardInput = source == "-";
    if (standardInput && WasClosed(STDIN_FILENO)) {
        Report(_("standard input is closed; give the phrase as a FILE"));
        return false;
    }
    if (standardInput && ::isatty(STDIN_FILENO)) {
        if (!AskTwice(read)) return false;
    } else {
        KeyReadOptions options;
        options.mode = KeyReadMode::WaitForPipe;
        const std::string shown = standardInput ? _("standard input") : ShownName(source);
        bool whole = true;
        const KeyFileStatus status =
            ReadSecretFile(standardInput ? "/dev/stdin" : source, read, options, whole);
        if (status.code == KeyFileStatus::Code::NotRegularFile) {
            Report(
                Format(_("%s: is not a regular file or a pipe; give the phrase in a file"), shown));
            return false;
        }
        if (!status.ok()) {
            Report(DescribeEnglish(status, shown));
            return false;
        }
        if (!whole) {
            ReportTooLong();
            return false;
        }
        StripLineEnd(read);
    }
    if (read.size() > PASSPHRASE_MAX_BYTES) {
        ReportTooLong();
        return false;
    }
    phrase.Resize(0);
    return phrase.Append(read.view());
}

}  // namespace kakuren::cli
