/*
 * Joins a root and a fixed file name for each kind of resource, loads what lies there, and turns
 * names into numbers. The root and the program's names are shared state set by the program.
 * Strings are kept after the first read; templates, icons and pictures are loaded again at each
 * call. A root that is empty, or a file that won't open or parse, gives an empty result rather
 * than an error.
 */
#include "platform/Resources.h"

#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QJsonValue>

#include "platform/Constants.h"

namespace platform {

namespace {

QString g_root;
std::vector<std::pair<QString, int>> g_names;
// Read once for each root named: strings are asked for on every message.
QJsonObject g_strings;
bool g_stringsRead = false;

QJsonObject LoadJson(const QString& name) {
    if (g_root.isEmpty()) return {};
    QFile file(g_root + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

void SetResourceRoot(const QString& root) {
    g_root = root;
    // The strings kept belong to the old root, so the next LoadString must read again.
    g_strings = {};
    g_stringsRead = false;
}

QString ResourceRoot() {
    return g_root;
}

void SetResourceNames(std::vector<std::pair<QString, int>> names) {
    g_names = std::move(names);
}

std::optional<int> ResourceIdOf(const QString& name) {
    static const std::pair<QString, int> kPlatform[] = {{QStringLiteral("IDOK"), IDOK},
                                                        {QStringLiteral("IDCANCEL"), IDCANCEL},
                                                        {QStringLiteral("ID_HELP"), ID_HELP}};
    // The platform's names are tried first, so a program's own "IDOK" can't replace them.
    for (const auto& [entry, id] : kPlatform)
        if (entry == name) return id;
    for (const auto& [entry, id] : g_names)
        if (entry == name) return id;
    return std::nullopt;
}

int ResourceId(const QJsonValue& value) {
    // toInt takes whole numbers only: 101 gives 101, while 1.5 or an absent value gives -1.
    if (!value.isString()) return value.toInt(-1);
    return ResourceIdOf(value.toString()).value_or(-1);
}

QString LoadString(int id) {
    // With no root the flag stays false, so an early call doesn't block a later read. Under a
    // root, even a failed read counts as done until SetResourceRoot is called.
    if (!g_stringsRead && !g_root.isEmpty()) {
        g_strings = LoadJson(QStringLiteral("strings.json"));
        g_stringsRead = true;
    }
    return g_strings.value(QString::number(id)).toString();
}

QJsonObject LoadDialogTemplate(int id) {
    return LoadJson(QStringLiteral("dialogs/%1.json").arg(id));
}

QJsonObject LoadMenuTemplate(int id) {
    return LoadJson(QStringLiteral("menus/%1.json").arg(id));
}

QIcon LoadIcon(int id) {
    if (g_root.isEmpty()) return {};
    return QIcon(g_root + QStringLiteral("icons/%1.ico").arg(id));
}

QPixmap LoadBitmap(int id) {
    if (g_root.isEmpty()) return {};
    return QPixmap(g_root + QStringLiteral("pictures/%1.bmp").arg(id));
}

void SetFontSubstitutes(const QString& family, const QStringList& substitutes) {
    QFont::insertSubstitutions(family, substitutes);
}

}  // namespace platform
