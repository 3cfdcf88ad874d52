#include "tools/artwork/Icons.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Fonts.h"

namespace kakuren::artwork {

// ---------------------------------------------------------------------------------------------
// 16 colours, pixel by pixel

namespace {

// Small icons are pixel work: shapes are sets of pixels, and anti-aliasing, which 16 colours
// could not carry anyway, has no part in them.
using Region = std::function<bool(int, int)>;

bool EdgeOf(const Region& inside, int x, int y) {
    return inside(x, y) &&
           (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1));
}

// Fills a region; its outermost pixels take the outline colour.
void PaintRegion(QImage& icon, const Region& inside, QRgb fill, std::optional<QRgb> outline) {
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (inside(x, y)) {
                icon.setPixel(x, y, outline && EdgeOf(inside, x, y) ? *outline : fill);
            }
        }
    }
}

// Pixel pattern: '#' is inside.
Region Pattern(int left, int top, std::vector<const char*> rows) {
    return [=](int x, int y) {
        const int row = y - top;
        const int column = x - left;
        if (row < 0 || column < 0 || row >= static_cast<int>(rows.size())) {
            return false;
        }
        return column < static_cast<int>(std::strlen(rows[row])) && rows[row][column] == '#';
    };
}

// A region and the ring of pixels round it.
Region Grown(const Region& inside) {
    return [=](int x, int y) {
        return inside(x, y) || inside(x - 1, y) || inside(x + 1, y) || inside(x, y - 1) ||
               inside(x, y + 1);
    };
}

// A sheet of paper, corners inclusive, with its top right corner folded down.
struct Sheet {
    int left, top, right, bottom, fold;

    bool Body(int x, int y) const {
        return x >= left && x <= right && y >= top && y <= bottom && x - (right - fold) <= y - top;
    }
    bool Flap(int x, int y) const {
        return x >= right - fold && y <= top + fold && x - (right - fold) <= y - top && y >= top;
    }
};

// A two-headed arrow down a falling diagonal from the tip (left, top), length pixels across and
// down; the heads are the pixel-art kind, right-angled at the tip.
struct DiagonalArrow {
    int left, top, length, head, half;

    bool operator()(int x, int y) const {
        const int u = x - left;
        const int v = y - top;
        const bool tipA = u >= 0 && v >= 0 && u + v <= head;
        const bool tipB = u <= length && v <= length && (length - u) + (length - v) <= head;
        const bool shaft =
            std::abs(u - v) <= half && u + v >= head - 1 && u + v <= 2 * length - head + 1;
        return tipA || tipB || shaft;
    }
};

struct Icon128Pixels {
    bool border;
    Sheet blue, magenta;
    Region arrow;
    int lineInset;
    std::vector<int> lines;  // rows of text, from a sheet's top
    int questionLeft, questionTop;
    std::vector<const char*> question;
};

const DiagonalArrow kArrow32{4, 18, 10, 5, 1};

const Icon128Pixels kIcon128Pixels32{
    true,
    {2, 2, 13, 15, 4},
    {18, 15, 29, 29, 4},
    kArrow32,
    3,
    {6, 9, 12},
    21,
    2,
    {".#####.", "##...##", "##...##", ".....##", "....##.", "...##..", "...##..", ".......",
     "...##..", "...##.."},
};

const Icon128Pixels kIcon128Pixels16{
    false,
    {0, 0, 6, 7, 2},
    {9, 7, 15, 15, 2},
    Pattern(2, 8, {"###", "##", "#.#", "...#", "....#.#", ".....##", "....###"}),
    2,
    {3, 5},
    11,
    1,
    {"###", "..#", ".#.", "...", ".#."},
};

}  // namespace

QImage Icon128Small(int size) {
    const Icon128Pixels& l = size == 32 ? kIcon128Pixels32 : kIcon128Pixels16;
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    PaintRegion(
        icon, [&](int x, int y) { return x >= 0 && y >= 0 && x < size && y < size; }, kCyan,
        l.border ? std::optional(kBlack) : std::nullopt);
    for (const auto& [sheet, colour] : {std::pair{l.blue, kBlue}, std::pair{l.magenta, kMagenta}}) {
        PaintRegion(
            icon, [&](int x, int y) { return sheet.Body(x, y); }, colour, kBlack);
        PaintRegion(
            icon, [&](int x, int y) { return sheet.Flap(x, y); }, kWhite, kBlack);
        for (const int row : l.lines) {
            for (int x = sheet.left + l.lineInset; x <= sheet.right - l.lineInset; ++x) {
                if (!EdgeOf([&](int u, int v) { return sheet.Body(u, v); }, x + 1,
                            sheet.top + row) &&
                    sheet.Body(x + 1, sheet.top + row)) {
                    icon.setPixel(x, sheet.top + row, kWhite);
                }
            }
        }
    }
    PaintRegion(icon, Grown(l.arrow), kBlack, std::nullopt);
    PaintRegion(icon, l.arrow, kYellow, std::nullopt);
    const Region question = Pattern(l.questionLeft, l.questionTop, l.question);
    if (size == 32) {
        PaintRegion(icon, Grown(question), kBlack, std::nullopt);
    }
    PaintRegion(icon, question, kRed, std::nullopt);
    return icon;
}

// The arrow buttons' icons: a silver arrow with a grey side, lit from the top left. The left
// arrow is the right one turned round; the light and the side stay where they are.
QImage ArrowIcon(int size, bool pointsRight) {
    const bool big = size == 32;
    // The front face pointing right, columns from 0: shaft, then a head with 45 degree edges.
    const int width = big ? 25 : 12;
    const int shaftEnd = big ? 13 : 6;
    const int middle = big ? 14 : 7;
    const int shaftHalf = big ? 4 : 2;
    const int left = big ? 2 : 1;
    const int depth = big ? 3 : 2;
    const Region face = [=](int x, int y) {
        int column = x - left;
        if (column < 0 || column >= width) {
            return false;
        }
        if (!pointsRight) {
            column = width - 1 - column;
        }
        const int rise = std::abs(y - middle);
        return (column <= shaftEnd && rise <= shaftHalf) ||
               (column >= shaftEnd && rise <= width - 1 - column);
    };
    const Region solid = [=](int x, int y) {
        for (int k = 0; k <= depth; ++k) {
            if (face(x - k, y - k)) {
                return true;
            }
        }
        return false;
    };

    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            QRgb colour = 0;
            if (face(x, y)) {
                const bool lit = !face(x - 1, y) || !face(x, y - 1);
                const bool shaded = !face(x + 1, y) || !face(x, y + 1);
                colour = lit ? kWhite : shaded ? kBlack : kSilver;
            } else if (solid(x, y)) {
                colour = kGrey;
            } else if (Grown(solid)(x, y)) {
                colour = kBlack;
            }
            if (colour != 0) {
                icon.setPixel(x, y, colour);
            }
        }
    }
    return icon;
}

// ---------------------------------------------------------------------------------------------
// Smooth, in full colour

namespace {

QPainterPath DocumentPath(const QRectF& r, qreal fold) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    return path;
}

QPainterPath FlapPath(const QRectF& r, qreal fold) {
    QPainterPath path;
    path.moveTo(r.right() - fold, r.top());
    path.lineTo(r.right() - fold, r.top() + fold);
    path.lineTo(r.right(), r.top() + fold);
    path.closeSubpath();
    return path;
}

// A straight arrow with a head at each end, from a to b.
QPainterPath DoubleArrowPath(QPointF a, QPointF b, qreal shaftHalf, qreal headLength,
                             qreal headHalf) {
    const QPointF d = b - a;
    const QPointF u = d / std::hypot(d.x(), d.y());
    const QPointF n(-u.y(), u.x());
    const QPointF a1 = a + u * headLength;
    const QPointF b1 = b - u * headLength;
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(a1 + n * headHalf);
    path.lineTo(a1 + n * shaftHalf);
    path.lineTo(b1 + n * shaftHalf);
    path.lineTo(b1 + n * headHalf);
    path.lineTo(b);
    path.lineTo(b1 - n * headHalf);
    path.lineTo(b1 - n * shaftHalf);
    path.lineTo(a1 - n * shaftHalf);
    path.lineTo(a1 - n * headHalf);
    path.closeSubpath();
    return path;
}

}  // namespace

// Icon 128 smooth and in full colour, from its pixel layouts: from 48 pixels up, the 32 x 32
// layout as designed. At 32 and 16 a hairline outline would smear into grey, so the outlines are
// a whole pixel wide and run along pixel centres, and the lines of text fill whole pixels. At 16
// the 32 x 32 layout would leave each part a blur of a few pixels, so the 16 x 16 one is drawn:
// no frame, two lines of text, a short arrow with square heads and a mark without its outline.
void PaintIcon128(QPainter& p, int size) {
    const bool tiny = size <= 16;
    const Icon128Pixels& l = tiny ? kIcon128Pixels16 : kIcon128Pixels32;
    const qreal grid = tiny ? 16 : 32;
    const bool fit = size <= 32;
    const qreal scale = size / grid;
    const qreal pixel = 1 / scale;  // one pixel, in the layout's units
    const auto centre = [&](qreal v) { return (std::floor(v * scale) + 0.5) * pixel; };
    // The smooth sizes keep the design's arithmetic bit for bit: the start-up picture is drawn
    // from the 256-pixel icon.
    const auto box = [&](qreal left, qreal top, qreal width, qreal height) {
        if (!fit) {
            return QRectF(left, top, width, height);
        }
        return QRectF(QPointF(centre(left), centre(top)),
                      QPointF(centre(left + width), centre(top + height)));
    };
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const QColor ink(20, 20, 30);
    // Never thinner than a pixel, which would print grey.
    const QPen outline(ink, std::max(0.6, pixel), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    QLinearGradient ground(0, 0, grid, grid);
    ground.setColorAt(0, QColor(130, 242, 250));
    ground.setColorAt(1, QColor(0, 204, 228));
    p.setBrush(ground);
    if (l.border) {
        p.setPen(outline);
        p.drawRoundedRect(box(0.6, 0.6, 30.8, 30.8), 3.5, 3.5);
    } else {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, grid, grid), 1.5, 1.5);
    }

    for (const auto& [sheet, colour] :
         {std::pair{l.blue, QColor(40, 84, 232)}, std::pair{l.magenta, QColor(226, 40, 204)}}) {
        const QRectF r = box(sheet.left + 0.3, sheet.top + 0.3, sheet.right - sheet.left + 0.4,
                             sheet.bottom - sheet.top + 0.4);
        p.setPen(outline);
        p.setBrush(colour);
        p.drawPath(DocumentPath(r, sheet.fold));
        p.setBrush(QColor(236, 240, 250));
        p.drawPath(FlapPath(r, sheet.fold));
        p.setPen(QPen(QColor(255, 255, 255, 235), fit ? pixel : 0.9, Qt::SolidLine,
                      fit ? Qt::FlatCap : Qt::RoundCap));
        for (const int row : l.lines) {
            if (fit) {
                // As the pixel layout has them: the outline's pixel, then lineInset pixels in.
                const qreal y = centre(sheet.top + row + 0.5);
                p.drawLine(QPointF(r.left() + (l.lineInset - 0.5) * pixel, y),
                           QPointF(r.right() - (l.lineInset - 0.5) * pixel, y));
                continue;
            }
            const qreal y = sheet.top + row + 0.5;
            const qreal right =
                row < sheet.fold + 1 ? r.right() - sheet.fold - 1.2 : r.right() - 2.2;
            p.drawLine(QPointF(r.left() + 2.4, y), QPointF(right, y));
        }
    }

    p.setPen(outline);
    p.setBrush(QColor(255, 226, 40));
    if (tiny) {
        // As in the 16 x 16 layout, each head is a right angle whose sides run along a row and
        // a column of pixels.
        p.drawPath(DoubleArrowPath(QPointF(1.5, 8.5), QPointF(7.5, 14.5), 0.8, 2.8, 2.8));
    } else {
        const DiagonalArrow& a = kArrow32;
        p.drawPath(DoubleArrowPath(QPointF(a.left - 0.2, a.top - 0.2),
                                   QPointF(a.left + a.length + 1.2, a.top + a.length + 1.2), 1.55,
                                   5.2, 4.6));
    }

    const QString mark = QStringLiteral("?");
    QPainterPath glyph;
    glyph.addText(0, 0, TextFont(12, mark, true), mark);
    const QRectF bounds = glyph.boundingRect();
    const QRectF place = tiny ? QRectF(l.questionLeft - 0.8, l.questionTop - 0.5, 4.6, 6.2)
                              : QRectF(l.questionLeft - 0.2, l.questionTop - 0.2, 7.4, 10.4);
    QTransform fitMark;
    fitMark.translate(place.left(), place.top());
    fitMark.scale(place.width() / bounds.width(), place.height() / bounds.height());
    fitMark.translate(-bounds.left(), -bounds.top());
    glyph = fitMark.map(glyph);
    if (!tiny) {
        p.setPen(QPen(ink, fit ? pixel : 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(glyph);
    }
    // At 16 the bare glyph's strokes are thinner than a pixel: a pen of its own colour fills
    // them out.
    const QColor red(236, 24, 24);
    p.setPen(tiny ? QPen(red, 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
    p.setBrush(red);
    p.drawPath(glyph);
}

QImage Icon128Large(int size) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    PaintIcon128(p, size);
    p.end();
    return icon;
}

}  // namespace kakuren::artwork
