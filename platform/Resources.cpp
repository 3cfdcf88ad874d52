#include "platform/Resources.h"

#include <QFile>
#include <QFont>
#include <QJsonDocument>

namespace platform {

namespace {

QString g_root;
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
    g_strings = {};
    g_stringsRead = false;
}

QString ResourceRoot() {
    return g_root;
}

QString LoadString(int id) {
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
