// The key in force and the files it lives in: CODE.TBL where the program started, with the
// key it last replaced kept beside it as CODE.TBL.bak, and any key file the user names. Every
// failure leaves the key in force as it was, and comes back in words for a message box.
#pragma once

#include <string>

#include "app/CommandResult.h"
#include "core/CodeTable.h"
#include "core/RandomSource.h"

class KeyStore {
public:
    // defaultPath: CODE.TBL, as the system's bytes (the folder's name need not be UTF-8).
    // random: where new keys draw from; null: the system's random source.
    KeyStore(std::string defaultPath, kakuren::RandomSource15* random);

    const kakuren::CCodeTable& key() const { return m_key; }
    const std::string& defaultPath() const { return m_defaultPath; }
    // The file the key in force was last read from or written to; empty: stored nowhere.
    const std::string& filePath() const { return m_filePath; }

    // CODE.TBL, when there is one; when there is none the key stays as it was, unreported.
    CommandResult LoadDefault();
    // Only a regular file, opened so that a named pipe or a device can never stall the window.
    CommandResult Load(const std::string& path);
    CommandResult Save(const std::string& path);

    // A new key into fresh, apart from the one in force, so that a failing random source (it
    // throws) leaves that one as it was.
    void MakeKey(kakuren::CCodeTable& fresh) const;
    // A key made by a command, in force and stored nowhere yet.
    void PutInForce(const kakuren::CCodeTable& fresh);
    // The key in force as CODE.TBL, the one it replaces kept as CODE.TBL.bak so that messages
    // made with it can still be read. A failure says that the key in force is stored nowhere.
    CommandResult StoreAsDefault();

private:
    CommandResult Write(const std::string& path, bool keepBackup);

    kakuren::CCodeTable m_key;
    std::string m_defaultPath;
    std::string m_filePath;
    kakuren::RandomSource15* m_random;
};
