#include "platform/DialogTemplate.h"

#include <QFontMetrics>
#include <QJsonArray>

namespace platform {

namespace {

QStringList Strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray()) list << item.toString();
    return list;
}

QRect Rect(const QJsonObject& json) {
    return {json["x"].toInt(), json["y"].toInt(), json["width"].toInt(), json["height"].toInt()};
}

}  // namespace

DialogTemplate ParseDialogTemplate(const QJsonObject& json) {
    DialogTemplate dialog;
    dialog.caption = json["caption"].toString();
    dialog.rect = Rect(json);
    dialog.fontFace = json["font"]["face"].toString();
    dialog.fontPoints = json["font"]["points"].toInt(9);
    dialog.menu = json["menu"].toInt(0);
    dialog.style = Strings(json["style"]);
    dialog.exStyle = Strings(json["exStyle"]);
    for (const QJsonValue& item : json["controls"].toArray()) {
        const QJsonObject control = item.toObject();
        dialog.controls.push_back({control["id"].toInt(-1), control["class"].toString(),
                                   Rect(control), control["text"].toString(),
                                   Strings(control["style"])});
    }
    return dialog;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (width / 26 + 1) / 2;  // the average width, rounded
    m_baseY = metrics.height();
}

QRect DialogUnits::ToPixels(const QRect& units) const {
    return {X(units.x()), Y(units.y()), X(units.width()), Y(units.height())};
}

}  // namespace platform
