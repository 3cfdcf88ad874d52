// File names between Qt, which holds them as Unicode, and the system, which holds bytes.
#pragma once

#include <QString>
#include <string>

namespace platform {

// The system's bytes for a path a dialog returned. A folder whose name is not UTF-8 comes back
// from Qt with U+FFFD in it; such a component is matched against the names on disk, so that a
// key in a folder unpacked from a foreign archive is still found.
std::string FileNameBytes(const QString& path);

// The working folder as Qt can name it. One whose name is not UTF-8 has no Unicode name; the
// process's own link to it stands in, so that a dialog still opens there.
QString CurrentFolder();

// The path as a user should read it; bytes that are not UTF-8 show as U+FFFD.
QString DisplayName(const std::string& path);

}  // namespace platform
