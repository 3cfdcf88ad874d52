/*
 * Builds the three pictures in memory as full-colour images; nothing here touches a file.
 * Picture140, Picture145 and Picture146 each hand DrawPicture a band text and a lambda, and
 * DrawPicture paints in a fixed order: shadow and card, the lambda's middle part, then the maker's
 * mark and the band on top. One painter goes through all these steps, so the pen, brush, font and
 * clip a step leaves behind reach the next unless it saves and restores them. Positions are fixed
 * pixel coordinates, so moving the frame or band means checking the middle parts against them.
 */
#include "tools/artwork/Pictures.h"

#include <QBrush>
#include <QColor>
#include <QConicalGradient>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRect>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Fonts.h"
#include "tools/artwork/Icons.h"

namespace kakuren::artwork {

// ---------------------------------------------------------------------------------------------
// The picture windows' common layout

namespace {

// Covers x 3 to 416 and y 3 to 220, because QRect's right() and bottom() are the last pixels
// inside. The shadow moves it by 5, to 421 and 225, which must still fit the picture size.
const QRect kFrame(3, 3, 414, 218);
constexpr int kShadow = 5;
// Starts one pixel inside the frame and is two narrower, x 4 to 415, so the black outline at 3 and
// 416 stays visible. The middle parts have to end above y 180, or the band paints over them.
const QRect kBand(kFrame.left() + 1, 180, kFrame.width() - 2, 32);

// A new QImage holds undefined pixels, so the fill is needed for the margin outside the card.
QImage NewPicture() {
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

void DrawFrame(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The shadow goes down whole and the white card then covers most of it, leaving a 5-pixel
    // strip on the right and at the bottom.
    p.fillRect(kFrame.translated(kShadow, kShadow), QColor(128, 128, 128));
    p.fillRect(kFrame, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches x + width, one past the filled area. Taking 1 off puts it on the
    // card's last column, 3 + 413 = 416.
    p.drawRect(kFrame.adjusted(0, 0, -1, -1));
    p.restore();
}

void DrawMakersMark(QPainter& p) {
    // The square spans x 382 to 407 and y 11 to 36, so other drawing near the top right has to
    // stay clear of it.
    const QRect square(kFrame.right() - 8 - 26, kFrame.top() + 8, 26, 26);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(square, QColor(200, 24, 32));
    p.setPen(QColor(255, 255, 255));
    // drawRect also fills with the current brush, which is not set here. The painter arrives
    // straight from the middle part, so that part must leave Qt::NoBrush, or the red square is
    // painted over.
    p.drawRect(square.adjusted(2, 2, -3, -3));
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(TextFont(19, QStringLiteral("K"), true));
    p.drawText(square.adjusted(0, 1, 0, 0), Qt::AlignCenter, QStringLiteral("K"));
    p.restore();
}

void DrawBand(QPainter& p, const QString& text) {
    p.save();
    p.fillRect(kBand, Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    // The font is requested with the very text it will draw, since a font lacking one of its
    // glyphs is refused.
    p.setFont(TextFont(17, text));
    p.drawText(kBand, Qt::AlignCenter, text);
    p.restore();
}

// A piece of a line of text drawn in a font of its own.
struct TextRun {
    QString text;
    QFont font;
};

// One line made of runs, sharing a baseline, centred in box as Qt::AlignCenter centres one text.
void DrawCentredRuns(QPainter& p, const QRectF& box, const std::vector<TextRun>& runs) {
    // The first pass measures the whole line, because the starting x and the shared baseline
    // depend on every run's size.
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    for (const TextRun& run : runs) {
        // Measuring against the painter's device keeps the widths in step with what drawText puts
        // there.
        const QFontMetricsF metrics(run.font, p.device());
        width += metrics.horizontalAdvance(run.text);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    qreal x = box.left() + (box.width() - width) / 2;
    // Centres the tallest ascent plus the deepest descent, then steps down to the baseline. With a
    // box top of 52, height 60, ascent 40 and descent 8, that is 52 + 6 + 40 = 98.
    const qreal baseline = box.top() + (box.height() - (ascent + descent)) / 2 + ascent;
    for (const TextRun& run : runs) {
        p.setFont(run.font);
        p.drawText(QPointF(x, baseline), run.text);
        // Must be the same measure as in the first pass, or the runs drift off centre.
        x += QFontMetricsF(run.font, p.device()).horizontalAdvance(run.text);
    }
}

// A picture in its frame, with the maker's mark and the band of text at the foot; `middle`
// draws what is between, antialiased.
QImage DrawPicture(const QString& band, const std::function<void(QPainter&)>& middle) {
    QImage picture = NewPicture();
    QPainter p(&picture);
    DrawFrame(p);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter is not saved around this call, so a clip or transform set in the middle part
    // must be undone there, or it would also affect the mark and the band.
    middle(p);
    DrawMakersMark(p);
    DrawBand(p, band);
    // Painting has to finish before the image is handed back, as the painter still points at this
    // local one.
    p.end();
    return picture;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 140: the start-up picture

QImage Picture140() {
    return DrawPicture(QStringLiteral("KAKUREN Version 1.0"), [](QPainter& p) {
        // The icon is shrunk from 256 to 120 pixels; without this hint Qt picks nearest pixels and
        // the edges turn jagged.
        p.setRenderHint(QPainter::SmoothPixmapTransform);

        const QImage icon = Icon128Large(256);
        p.drawImage(QRect(30, 40, 120, 120), icon);

        // The window's caption reads "カクレン１号" with a full-width digit; so does the picture.
        const QString kana = QStringLiteral("カクレン");
        const QString number = QStringLiteral("１");
        const QString suffix = QStringLiteral("号");
        p.setPen(QColor(24, 40, 110));
        const QRect titleBox(160, 52, 246, 60);
        DrawCentredRuns(p, titleBox,
                        {TextRun{kana, TextFont(44, kana, true)},
                         TextRun{number, FullWidthTextFont(44, number, true)},
                         TextRun{suffix, TextFont(44, suffix, true)}});
        p.setPen(QPen(QColor(0, 190, 215), 3));
        // Centred under the title: (182 + 384) / 2 = 283, the same as 160 + 246 / 2. Move them
        // together.
        p.drawLine(QPoint(182, 118), QPoint(384, 118));
        const QString tagline = QStringLiteral("文章を鍵で暗号に、暗号を文章に");
        p.setPen(QColor(70, 70, 80));
        p.setFont(TextFont(15, tagline));
        p.drawText(QRect(160, 124, 246, 30), Qt::AlignCenter, tagline);
    });
}

// ---------------------------------------------------------------------------------------------
// 145: key being made

namespace {

void DrawSteam(QPainter& p, QPointF base) {
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int i = -1; i <= 1; ++i) {
        const qreal x = base.x() + i * 13;
        // The middle wisp bends the opposite way to the outer two, and below it rises 28 against
        // their 22.
        const qreal sway = i == 0 ? 5 : -4;
        QPainterPath wisp;
        wisp.moveTo(x, base.y());
        wisp.cubicTo(x + sway, base.y() - 10, x - sway, base.y() - 18, x,
                     base.y() - 28 + (i != 0) * 6);
        // The wide white stroke goes first, leaving a 1.5-pixel light edge on both sides of the
        // grey one.
        p.setPen(QPen(QColor(255, 255, 255), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(wisp);
        p.setPen(QPen(QColor(165, 165, 170), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(wisp);
    }
    p.restore();
}

// A grey cup seen from the front, standing on its saucer, with a sleepy face.
void DrawCup(QPainter& p, qreal cx, qreal bottom, int mood) {
    // Parts are painted back to front, with sizes taken from cx and bottom. The painter is not
    // saved here, so callers get back a changed pen and brush.
    const QColor ink(60, 60, 64);
    const QPen outline(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const qreal top = bottom - 58;
    const qreal halfTop = 33;
    const qreal halfBottom = 26;

    // Saucer.
    p.setPen(outline);
    QLinearGradient saucer(cx - 42, 0, cx + 42, 0);
    saucer.setColorAt(0, QColor(215, 215, 218));
    saucer.setColorAt(1, QColor(150, 150, 155));
    p.setBrush(saucer);
    p.drawEllipse(QPointF(cx, bottom + 1), 42, 7.5);

    // Handle, behind the body on the right.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 11, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This runs
    // from -70 to 80 degrees, open towards the body, which is painted later over the ends. The 11
    // and 6.5 strokes leave an ink edge of 2.25, close to the 2.2 outline.
    p.drawArc(QRectF(cx + halfTop - 14, top + 12, 26, 28), -70 * 16, 150 * 16);
    p.setPen(QPen(QColor(160, 160, 165), 6.5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(cx + halfTop - 14, top + 12, 26, 28), -70 * 16, 150 * 16);

    // Body.
    QPainterPath body;
    body.moveTo(cx - halfTop, top);
    body.lineTo(cx + halfTop, top);
    body.cubicTo(cx + halfTop, top + 30, cx + halfBottom + 4, bottom - 4, cx + halfBottom, bottom);
    body.lineTo(cx - halfBottom, bottom);
    body.cubicTo(cx - halfBottom - 4, bottom - 4, cx - halfTop, top + 30, cx - halfTop, top);
    body.closeSubpath();
    QLinearGradient shade(cx - halfTop, 0, cx + halfTop, 0);
    shade.setColorAt(0, QColor(214, 214, 218));
    shade.setColorAt(0.35, QColor(196, 196, 200));
    shade.setColorAt(1, QColor(138, 138, 144));
    p.setPen(outline);
    p.setBrush(shade);
    p.drawPath(body);

    // Rim and the dark drink inside.
    p.setBrush(QColor(186, 186, 190));
    // Hides the body's straight top edge. The drink is smaller and sits 0.8 lower, so the rim
    // looks wider at the back than in front.
    p.drawEllipse(QPointF(cx, top), halfTop, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(96, 92, 92));
    p.drawEllipse(QPointF(cx, top + 0.8), halfTop - 5, 4.2);

    // Face: heavy lids over half-open eyes, rosy cheeks, a yawn or a sigh.
    const qreal eyeY = top + 26;
    for (const int side : {-1, 1}) {
        const QPointF eye(cx + side * 11, eyeY);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Half a turn from nine o'clock passes through the bottom, giving the lower half of the
        // eye with its flat side under the lid.
        p.drawChord(QRectF(eye.x() - 5, eye.y() - 4, 10, 8), 180 * 16, 180 * 16);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(eye.x() - 6, eye.y() - 0.5), QPointF(eye.x() + 6, eye.y() + 0.5 * side));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 150, 170, 150));
        p.drawEllipse(QPointF(cx + side * 19, eyeY + 9), 5, 3);
    }
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Mood 0 is an open mouth, 1 a wavy line, and other values a shallow smile. Mood 0 leaves its
    // brush set, so it must not be the last cup before the maker's mark.
    if (mood == 0) {
        p.setBrush(QColor(120, 60, 70));
        p.drawEllipse(QPointF(cx, eyeY + 15), 3.5, 4.5);
    } else if (mood == 1) {
        QPainterPath mouth;
        mouth.moveTo(cx - 6, eyeY + 15);
        mouth.cubicTo(cx - 3, eyeY + 12, cx - 1, eyeY + 18, cx + 2, eyeY + 15);
        mouth.cubicTo(cx + 4, eyeY + 13, cx + 5, eyeY + 15, cx + 6, eyeY + 15);
        p.drawPath(mouth);
    } else {
        p.drawArc(QRectF(cx - 5, eyeY + 10, 10, 7), 200 * 16, 140 * 16);
    }
}

}  // namespace

QImage Picture145() {
    return DrawPicture(QStringLiteral("ただいま暗号鍵を作成しています。"), [](QPainter& p) {
        const QString wait = QStringLiteral("Wait a minute, please...");
        p.setPen(Qt::black);
        p.setFont(TextFont(17, wait));
        p.drawText(QRect(kFrame.left() + 12, kFrame.top() + 8, 260, 26),
                   Qt::AlignLeft | Qt::AlignVCenter, wait);

        // The panel: a pink wall above a pale blue shelf.
        const QRectF panel(36, 44, 354, 124);
        QPainterPath panelPath;
        panelPath.addRoundedRect(panel, 12, 12);
        p.save();
        // The stripes and shelf are plain rectangles, and the clip trims them to the rounded
        // corners. The restore below drops it before the outline and cups are drawn.
        p.setClipPath(panelPath);
        p.fillRect(panel, QColor(250, 204, 218));
        for (int i = 0; i < 6; ++i) {
            p.fillRect(QRectF(panel.left() + 14 + i * 60, panel.top(), 28, panel.height()),
                       QColor(253, 218, 229));
        }
        // Painted over the full-height stripes, so they end at the shelf's edge, y 132.
        p.fillRect(QRectF(panel.left(), 132, panel.width(), panel.bottom() - 132),
                   QColor(196, 226, 248));
        p.fillRect(QRectF(panel.left(), 132, panel.width(), 3), QColor(160, 200, 232));
        p.restore();
        p.setPen(QPen(QColor(214, 150, 172), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(panelPath);

        const qreal bottom = 150;
        // Evenly spaced 91 apart about the panel's centre, 36 + 354 / 2 = 213. The index also
        // picks the cup's mood.
        const std::array<qreal, 3> centres = {122, 213, 304};
        for (std::size_t i = 0; i < centres.size(); ++i) {
            // The steam starts at y 84, just above the rim, and comes before the cup so that the
            // cup covers its foot.
            DrawSteam(p, QPointF(centres[i] - 2, bottom - 66));
            DrawCup(p, centres[i], bottom, static_cast<int>(i));
        }

        // Sleepy letters drifting from the last cup.
        p.setPen(QColor(90, 110, 170));
        p.setFont(TextFont(16, QStringLiteral("Zz"), true));
        p.drawText(QPointF(346, 80), QStringLiteral("Z"));
        p.setFont(TextFont(12, QStringLiteral("z"), true));
        p.drawText(QPointF(360, 66), QStringLiteral("z"));
    });
}

// ---------------------------------------------------------------------------------------------
// 146: new key made

namespace {

// A key along +x, with the hole for the ring at the origin.
void DrawKey(QPainter& p, QPointF hole, qreal angle) {
    p.save();
    // Moving before rotating keeps the hole exactly on the given point at any angle.
    p.translate(hole);
    p.rotate(angle);

    QPainterPath key;
    key.addEllipse(QPointF(9, 0), 17, 15);
    QPainterPath shaft;
    // The shaft starts at 24, inside the bow's right end at 26, and the bit starts at y 3, inside
    // the shaft's edge at 4.5. The overlaps let united() merge them into one outline without inner
    // lines.
    shaft.addRoundedRect(QRectF(24, -4.5, 72, 9), 2, 2);
    key = key.united(shaft);
    QPainterPath bit;
    // The bit's teeth, from the blade out and back.
    bit.addPolygon(QPolygonF({{66, 3},
                              {66, 14},
                              {72, 14},
                              {72, 10},
                              {77, 10},
                              {77, 15},
                              {84, 15},
                              {84, 9},
                              {89, 9},
                              {89, 13},
                              {96, 13},
                              {96, 3}}));
    bit.closeSubpath();
    key = key.united(bit);
    QPainterPath hole1;
    hole1.addEllipse(QPointF(0, 0), 5.5, 5.5);
    // Cut out last, from the finished shape, so that what lies behind the key shows through.
    key = key.subtracted(hole1);

    QLinearGradient fill(0, -16, 0, 16);
    fill.setColorAt(0, QColor(206, 244, 196));
    fill.setColorAt(0.5, QColor(170, 228, 158));
    fill.setColorAt(1, QColor(128, 196, 118));
    p.setPen(QPen(QColor(52, 112, 52), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(key);
    // Grooves along the blade and a ridge round the bow.
    p.setPen(QPen(QColor(90, 150, 86), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, -1), QPointF(92, -1));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(9 - 11, -10, 22, 20), 60 * 16, 240 * 16);
    p.restore();
}

void DrawRing(QPainter& p, QPointF centre, qreal radius) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(92, 94, 100), 8));
    p.drawEllipse(centre, radius, radius);
    QConicalGradient metal(centre, 45);
    // The first and last stops share a colour, so no seam shows where the sweep closes.
    metal.setColorAt(0, QColor(250, 250, 252));
    metal.setColorAt(0.25, QColor(170, 172, 178));
    metal.setColorAt(0.5, QColor(236, 236, 240));
    metal.setColorAt(0.75, QColor(150, 152, 158));
    metal.setColorAt(1, QColor(250, 250, 252));
    p.setPen(QPen(QBrush(metal), 4.5));
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

}  // namespace

QImage Picture146() {
    return DrawPicture(QStringLiteral("鍵は安全な場所に保管してください。"), [](QPainter& p) {
        const QPointF ring(150, 50);
        const qreal radius = 30;
        // y grows downwards, so angles run clockwise: 0 is the right, 90 the bottom. onRing(150)
        // gives about (124, 65).
        const auto onRing = [&](qreal degrees) {
            const qreal a = qDegreesToRadians(degrees);
            return ring + QPointF(std::cos(a), std::sin(a)) * radius;
        };

        // The tag hangs on a cord from the right of the ring.
        const QRectF tag(240, 40, 150, 80);
        const QPointF tagHole(tag.left() + 16, tag.center().y());
        p.setPen(QPen(QColor(120, 120, 110), 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath cord;
        cord.moveTo(onRing(15));
        // The cord ends at the middle of the tag's hole and is drawn before the tag, so it passes
        // behind it and shows through the hole.
        cord.cubicTo(onRing(15) + QPointF(20, 18), tagHole + QPointF(-26, 12), tagHole);
        p.drawPath(cord);

        QPainterPath tagPath;
        // The left corners are cut off by 22 and the right ones rounded by 6.
        tagPath.moveTo(tag.left() + 22, tag.top());
        tagPath.lineTo(tag.right() - 6, tag.top());
        tagPath.quadTo(tag.right(), tag.top(), tag.right(), tag.top() + 6);
        tagPath.lineTo(tag.right(), tag.bottom() - 6);
        tagPath.quadTo(tag.right(), tag.bottom(), tag.right() - 6, tag.bottom());
        tagPath.lineTo(tag.left() + 22, tag.bottom());
        tagPath.lineTo(tag.left(), tag.bottom() - 22);
        tagPath.lineTo(tag.left(), tag.top() + 22);
        tagPath.closeSubpath();
        QPainterPath holePath;
        holePath.addEllipse(tagHole, 5, 5);
        QLinearGradient tagFill(0, tag.top(), 0, tag.bottom());
        tagFill.setColorAt(0, QColor(226, 236, 224));
        tagFill.setColorAt(1, QColor(204, 218, 202));
        p.setPen(QPen(QColor(118, 140, 114), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(tagFill);
        p.drawPath(tagPath.subtracted(holePath));
        p.setPen(QPen(QColor(176, 194, 172), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(tagHole, 7.5, 7.5);

        const QString line1 = QStringLiteral("新しい鍵が");
        const QString line2 = QStringLiteral("できました");
        p.setPen(QColor(40, 66, 42));
        p.setFont(TextFont(22, line1 + line2, true));
        // Starts at x 268, clear of the eyelet, which reaches 256 + 9 = 265. Both lines get half
        // the height, 34 pixels, meeting at y 80.
        const QRectF text(tag.left() + 28, tag.top() + 6, tag.width() - 34, tag.height() - 12);
        p.drawText(QRectF(text.left(), text.top(), text.width(), text.height() / 2),
                   Qt::AlignCenter, line1);
        p.drawText(QRectF(text.left(), text.center().y(), text.width(), text.height() / 2),
                   Qt::AlignCenter, line2);

        // Two keys on the ring, the ring drawn last so that it runs through their holes.
        DrawKey(p, onRing(150), 152);
        // At 72 degrees this key points almost straight down. Its lowest tooth corner, (96, 13) in
        // the key's own coordinates, lands near y 175, just above the band at 180, so a longer key
        // or larger ring would run into it.
        DrawKey(p, onRing(95), 72);
        DrawRing(p, ring, radius);
    });
}

}  // namespace kakuren::artwork
