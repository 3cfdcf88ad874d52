/*
 * Holds the one key in force together with the path of the file it was last read from or written
 * to. Loading and writing set that path only on success. A new key passes through MakeKey,
 * PutInForce and StoreAsDefault in that order, because writing takes whatever key is in force at
 * that moment.
 */
#include "app/KeyStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "keyfile/KeyFile.h"
#include "platform/FileNames.h"

namespace {

QString KeyFileError(const kakuren::KeyFileStatus& status, const std::string& path) {
    return QString::fromStdString(
        kakuren::DescribeJapanese(status, platform::DisplayName(path).toStdString()));
}

// Only a key file that is not there at all is the quiet start without a key. One that cannot
// even be looked at, in a folder without search permission, is said as any unreadable key is.
bool Absent(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present and its failure to load is
    // reported.
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

KeyStore::KeyStore(std::string defaultPath, kakuren::RandomSource15* random)
    : m_defaultPath(std::move(defaultPath)), m_random(random) {}

CommandResult KeyStore::LoadDefault() {
    // Not done, but with an empty message, which the window's Report passes over in silence.
    if (Absent(m_defaultPath)) return CommandResult::Failed();
    return Load(m_defaultPath);
}

CommandResult KeyStore::Load(const std::string& path) {
    const kakuren::KeyFileStatus status =
        kakuren::ReadKeyFile(path, m_key, kakuren::ReadMode::RegularFileOnly);
    if (!status.ok()) return CommandResult::Failed(KeyFileError(status, path));
    m_filePath = path;
    return {};
}

CommandResult KeyStore::Save(const std::string& path) {
    return Write(path, false);
}

void KeyStore::MakeKey(kakuren::CCodeTable& fresh) const {
    if (m_random != nullptr) {
        fresh.GenerateKey(*m_random);
    } else {
        fresh.GenerateKey();
    }
}

void KeyStore::PutInForce(const kakuren::CCodeTable& fresh) {
    m_key.m_bytePairs = fresh.m_bytePairs;
    m_key.m_wordPairs = fresh.m_wordPairs;
    // The old file no longer matches the key, so the path stays empty until a write succeeds.
    m_filePath.clear();
}

CommandResult KeyStore::StoreAsDefault() {
    return Write(m_defaultPath, true);
}

CommandResult KeyStore::Write(const std::string& path, bool keepBackup) {
    kakuren::KeyWriteOptions options;
    options.keepBackup = keepBackup;
    const kakuren::KeyFileStatus status = kakuren::WriteKeyFile(path, m_key, options);
    if (status.ok()) {
        m_filePath = path;
        return {};
    }
    QString message = KeyFileError(status, path);
    // Only StoreAsDefault sets keepBackup, so this addition about the unsaved new key never
    // follows a plain Save.
    if (keepBackup) {
        message += QStringLiteral(
            "\n\n新しい鍵は使える状態ですが、まだどこにも保存されていません。"
            "［鍵］メニューの「鍵を保存する」で保存できます。");
    }
    return CommandResult::Failed(message);
}
