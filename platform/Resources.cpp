#include "platform/Resources.h"

#include <QFile>
#include <QFont>
#include <QJsonDocument>

namespace platform {

namespace {

QJsonObject LoadJson(const QString& name) {
    QFile file(QString(kResourceRoot) + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

QString LoadString(int id) {
    static const QJsonObject table = LoadJson("strings.json");
    return table.value(QString::number(id)).toString();
}

QJsonObject LoadDialogTemplate(int id) {
    return LoadJson(QStringLiteral("dialogs/%1.json").arg(id));
}

QJsonObject LoadMenuTemplate(int id) {
    return LoadJson(QStringLiteral("menus/%1.json").arg(id));
}

QIcon LoadIcon(int id) {
    return QIcon(QString(kResourceRoot) + QStringLiteral("icons/%1.ico").arg(id));
}

QPixmap LoadBitmap(int id) {
    return QPixmap(QString(kResourceRoot) + QStringLiteral("pictures/%1.bmp").arg(id));
}

void InstallFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
}

}  // namespace platform
