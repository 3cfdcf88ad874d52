/*
 * Gets a phrase from a file, a pipe or the terminal into a working buffer, and copies it to the
 * caller's once it has passed the checks. A terminal on standard input goes through AskTwice,
 * which reads two lines with the echo off and compares them; other sources are read in one go and
 * lose one line end. Both ways meet at the final length check, since the working buffer has room
 * for more than a phrase may hold.
 */
#include "cli/Phrase.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/StandardStreams.h"
#include "cli/Text.h"
#include "core/PassphraseKey.h"
#include "fileio/CleanupSignals.h"
#include "fileio/Descriptor.h"
#include "fileio/ReadFile.h"

namespace kakuren::cli {

namespace {

// Room for the longest phrase and the line end after it.
constexpr std::size_t kPhraseRoom = PASSPHRASE_MAX_BYTES + 2;

// CR LF is tested first because it ends in LF too: "abc\r\n" goes from 5 bytes to 3. Only one line
// end goes, so "abc\n\n" keeps a newline.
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
    // The prompt goes to standard error, so that it does not mix with text on standard output.
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    line.Resize(0);
    bool tooLong = false;
    for (;;) {
        char c = 0;
        std::size_t got = 0;
        bool end = false;
        // One byte per read leaves what follows the newline unread, for the second prompt's call.
        if (!ReadFull(STDIN_FILENO, &c, 1, got, end)) {
            Report(Format(_("cannot read the phrase: %s"), ErrnoText(errno)));
            return false;
        }
        if (end) {
            Report(_("no phrase was typed; no key was made"));
            return false;
        }
        if (c == '\n') break;
        // A line that does not fit is still read to its newline; otherwise its rest would be taken
        // as the answer to the next prompt.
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
    // The same capacity puts the same limit on both lines.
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
    // Asked before any read: a closed standard input is held by /dev/null and would look like an
    // empty phrase.
    if (standardInput && WasClosed(STDIN_FILENO)) {
        Report(_("standard input is closed; give the phrase as a FILE"));
        return false;
    }
    if (standardInput && ::isatty(STDIN_FILENO)) {
        if (!AskTwice(read)) return false;
    } else {
        ReadOptions options;
        options.mode = ReadMode::WaitForPipe;
        const std::string shown = standardInput ? _("standard input") : ShownName(source);
        // One byte more than there is room for tells whether more followed.
        SecretBuffer file(kPhraseRoom + 1);
        std::size_t got = 0;
        const FileError error = ReadStart(standardInput ? "/dev/stdin" : source, options,
                                          file.data(), file.capacity(), got);
        if (error.kind == FileError::Kind::NotRegularFile) {
            Report(
                Format(_("%s: is not a regular file or a pipe; give the phrase in a file"), shown));
            return false;
        }
        if (!error.ok()) {
            Report(DescribeEnglish(error, shown));
            return false;
        }
        file.Resize(got);
        // With M for PASSPHRASE_MAX_BYTES, the file buffer takes M + 3 bytes and this one M + 2,
        // so a refusal means more than the longest phrase and its line end.
        if (!read.Append(file.view())) {
            ReportTooLong();
            return false;
        }
        StripLineEnd(read);
    }
    // M + 1 or M + 2 bytes, typed or without a line end to strip, fit the buffer and are caught
    // only here.
    if (read.size() > PASSPHRASE_MAX_BYTES) {
        ReportTooLong();
        return false;
    }
    phrase.Resize(0);
    return phrase.Append(read.view());
}

}  // namespace kakuren::cli
