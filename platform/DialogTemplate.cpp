/*
 * Turns a dialog's JSON into a DialogTemplate and its dialog units into pixels. The parsed font
 * face and size choose the base units: a fixed table for named fonts, otherwise measurement of the
 * font really drawn. ToPixels then scales rectangles by those base units.
 */
#include "platform/DialogTemplate.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>

namespace platform {

namespace {

// A value that is not an array gives an empty list.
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
    // Missing fields get defaults: 9 points here, 0 for no menu, -1 for a control without an id.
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

std::optional<QSize> NamedFontBaseUnits(const QString& face, int points) {
    struct Named {
        const char16_t* face;
        int points;
        QSize baseUnits;
    };
    // Under its Japanese name and its English one.
    static constexpr Named kFonts[] = {
        {u"ＭＳ Ｐゴシック", 9, {7, 12}},
        {u"MS PGothic", 9, {7, 12}},
    };
    for (const Named& font : kFonts) {
        // Face and size must both match exactly; the same face at 10 points is measured instead.
        if (points == font.points && face == QStringView(font.face)) return font.baseUnits;
    }
    return std::nullopt;
}

DialogUnits DialogUnits::ForTemplate(const DialogTemplate& dialog, const QFont& drawn) {
    const std::optional<QSize> named = NamedFontBaseUnits(dialog.fontFace, dialog.fontPoints);
    if (!named) return DialogUnits(drawn);
    // The table is for 96 dpi; a screen set finer scales it as it scales the text.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // At 120 dpi, 7 by 12 becomes 8.75 by 15, rounded to 9 by 15.
    return DialogUnits(qRound(named->width() * dpi / 96.0), qRound(named->height() * dpi / 96.0));
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing 52 letters' width by 26 gives twice the average, so adding 1 and halving rounds:
    // 390 gives 15, then 8.
    m_baseX = (width / 26 + 1) / 2;  // the average width, rounded
    m_baseY = metrics.height();
}

// Sizes are converted apart from positions, so controls of equal size in units stay equal in
// pixels wherever they stand.
QRect DialogUnits::ToPixels(const QRect& units) const {
    return {X(units.x()), Y(units.y()), X(units.width()), Y(units.height())};
}

}  // namespace platform
