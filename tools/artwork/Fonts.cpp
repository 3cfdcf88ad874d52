/*
 * Builds a font for a given text from one of two fixed families. Both public functions hand their
 * family name to one checker, which sets the size and weight and then ends the run unless the
 * family is present and covers the text.
 */
#include "tools/artwork/Fonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QList>

#include "tools/artwork/Artwork.h"

namespace kakuren::artwork {
namespace {

const QString kJapaneseFamily = QStringLiteral("IPAPGothic");
const QString kFullWidthFamily = QStringLiteral("IPAGothic");

// A missing font would silently fall back to another family, or draw boxes: refuse both.
QFont CheckedFont(const QString& family, int pixelSize, const QString& text, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (QFontInfo(font).family() != family) {
        Fail("font " + family + " is not installed");
    }
    const QFontMetrics metrics(font);
    // toUcs4 joins surrogate pairs, so a character beyond U+FFFF is looked up as one code point.
    // An empty text checks only the family.
    for (const char32_t c : text.toUcs4()) {
        if (!metrics.inFontUcs4(c)) {
            Fail(QStringLiteral("font %1 has no glyph for U+%2")
                     .arg(family)
                     .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')));
        }
    }
    return font;
}

}  // namespace

QFont TextFont(int pixelSize, const QString& text, bool bold) {
    return CheckedFont(kJapaneseFamily, pixelSize, text, bold);
}

QFont FullWidthTextFont(int pixelSize, const QString& text, bool bold) {
    return CheckedFont(kFullWidthFamily, pixelSize, text, bold);
}

}  // namespace kakuren::artwork
