// Dialog templates: a window and its controls laid out in dialog units.
#pragma once

#include <QFont>
#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform {

struct ControlTemplate {
    int id = -1;
    QString className;  // EDIT, BUTTON or STATIC
    QRect rect;         // dialog units
    QString text;
    QStringList style;
    bool Has(const char* flag) const { return style.contains(QLatin1String(flag)); }
};

struct DialogTemplate {
    QString caption;
    QRect rect;  // dialog units
    QString fontFace;
    int fontPoints = 9;
    int menu = 0;  // 0: none
    QStringList style;
    QStringList exStyle;
    std::vector<ControlTemplate> controls;
    bool Has(const char* flag) const { return style.contains(QLatin1String(flag)); }
    bool HasEx(const char* flag) const { return exStyle.contains(QLatin1String(flag)); }
};

DialogTemplate ParseDialogTemplate(const QJsonObject& json);

// The base units of a font a template may name, as Windows measures it at 96 dpi; none for a
// font it does not know.
std::optional<QSize> NamedFontBaseUnits(const QString& face, int points);

// Dialog units to pixels, from the dialog font's base units: horizontally the average width of
// A-Z and a-z, vertically the font's height; x times that over 4, y times that over 8.
class DialogUnits {
public:
    // From the font the template names when it is a known one, so that every window keeps the
    // size it was designed at whichever font stands in; otherwise measured on drawn.
    static DialogUnits ForTemplate(const DialogTemplate& dialog, const QFont& drawn);
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

    int X(int units) const { return MulDiv(units, m_baseX, 4); }
    int Y(int units) const { return MulDiv(units, m_baseY, 8); }
    QRect ToPixels(const QRect& units) const;
    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

private:
    static int MulDiv(int a, int b, int c) { return (2 * a * b + c) / (2 * c); }
    int m_baseX;
    int m_baseY;
};

}  // namespace platform
