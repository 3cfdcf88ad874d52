/*
 * Converts between Qt's Unicode paths and the system's bytes. A path without U+FFFD is simply
 * encoded; one that has it is rebuilt from the left, and each doubtful component is looked up in
 * the folder resolved so far.
 */
#include "platform/FileNames.h"

#include <QFile>
#include <QStringList>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// The one entry of folder whose decoded name is `name`, or empty when none or several are.
std::string MatchEntry(const std::string& folder, const QString& name) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error);
    std::string found;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (QFile::decodeName(QByteArray::fromStdString(entry)) != name) continue;
        // Two entries that decode alike cannot be told apart, so neither is taken and the caller
        // keeps the plain encoding.
        if (!found.empty()) return {};
        found = entry;
    }
    return found;
}

}  // namespace

std::string FileNameBytes(const QString& path) {
    if (!path.contains(QChar::ReplacementCharacter)) return QFile::encodeName(path).toStdString();
    const QStringList parts = path.split(QLatin1Char('/'));
    std::string result;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) result += '/';
        const QString& part = parts[i];
        std::string bytes = QFile::encodeName(part).toStdString();
        if (part.contains(QChar::ReplacementCharacter)) {
            // For "/a/b" with U+FFFD in its last part, result is "/a/" here, already in true
            // bytes; a relative path starts out empty and is searched from ".".
            const std::string match = MatchEntry(result, part);
            if (!match.empty()) bytes = match;
        }
        result += bytes;
    }
    return result;
}

QString CurrentFolder() {
    std::error_code error;
    const std::string bytes = std::filesystem::current_path(error).string();
    const QString name = QFile::decodeName(QByteArray::fromStdString(bytes));
    // The name serves only if it encodes back to the same bytes. On an error it is empty and is
    // returned so.
    if (error || QFile::encodeName(name).toStdString() == bytes) return name;
    return QStringLiteral("/proc/self/cwd");
}

QString DisplayName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace platform
