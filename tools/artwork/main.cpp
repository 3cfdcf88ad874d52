// Draws KAKUREN's icons and picture windows.
//
// To regenerate the artwork, configure with -DKAKUREN_TOOLS=ON, build the target
// kakuren-artwork and run it with the resource folder as its argument, e.g.
// `kakuren-artwork res`. It writes pictures/140.bmp, 145.bmp and 146.bmp (426 x 230, 8 bits per
// pixel, 256-entry colour table), icons/128.ico, 135.ico and 136.ico (32 x 32 and 16 x 16 in the
// 16 VGA colours) and icons/kakuren-128.png (256 x 256, for the desktop launcher), then reads
// every file back and stops with an error if one is not what the program expects. It needs no
// display, and the Japanese text needs the IPA P Gothic font (Debian: fonts-ipafont-gothic); it
// refuses to draw with a font that lacks a glyph. With the same Qt and font, every run writes
// the same bytes.

#include <QBrush>
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

[[noreturn]] void Fail(const QString& message) {
    std::fprintf(stderr, "kakuren-artwork: %s\n", qPrintable(message));
    std::exit(1);
}

// ---------------------------------------------------------------------------------------------
// Fonts

const QString kJapaneseFamily = QStringLiteral("IPAPGothic");

// A missing font would silently fall back to another family, or draw boxes: refuse both.
QFont TextFont(int pixelSize, const QString& text, bool bold = false) {
    QFont font(kJapaneseFamily);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (QFontInfo(font).family() != kJapaneseFamily) {
        Fail("font " + kJapaneseFamily + " is not installed");
    }
    const QFontMetrics metrics(font);
    for (const char32_t c : text.toUcs4()) {
        if (!metrics.inFontUcs4(c)) {
            Fail(QStringLiteral("font %1 has no glyph for U+%2")
                     .arg(kJapaneseFamily)
                     .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')));
        }
    }
    return font;
}

// ---------------------------------------------------------------------------------------------
// Pictures: 8 bits per pixel

constexpr int kPictureWidth = 426;
constexpr int kPictureHeight = 230;
constexpr qint64 kPictureFileSize =
    14 + 40 + 256 * 4 + ((kPictureWidth + 3) / 4 * 4) * kPictureHeight;

struct ColourCount {
    QRgb colour;
    qint64 count;
};

// The flat colours of a picture (the field, the band, the frame) get exact entries; the
// anti-aliased edges and gradients share the rest through a median cut.
QList<QRgb> BuildPalette(const QImage& image) {
    std::map<QRgb, qint64> histogram;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            ++histogram[line[x] | 0xff000000u];
        }
    }
    std::vector<ColourCount> colours;
    for (const auto& [colour, count] : histogram) {
        colours.push_back({colour, count});
    }

    QList<QRgb> palette;
    if (colours.size() <= 256) {
        for (const auto& c : colours) {
            palette.push_back(c.colour);
        }
    } else {
        std::stable_sort(
            colours.begin(), colours.end(),
            [](const ColourCount& a, const ColourCount& b) { return a.count > b.count; });
        constexpr int kExact = 40;
        constexpr qint64 kFlatArea = 150;
        std::vector<ColourCount> rest;
        for (const auto& c : colours) {
            if (palette.size() < kExact && c.count >= kFlatArea) {
                palette.push_back(c.colour);
            } else {
                rest.push_back(c);
            }
        }

        std::vector<std::vector<ColourCount>> boxes{rest};
        const auto channel = [](QRgb c, int k) {
            return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c);
        };
        const auto widest = [&](const std::vector<ColourCount>& box, int& range) {
            int best = 0;
            range = -1;
            for (int k = 0; k < 3; ++k) {
                int lo = 255;
                int hi = 0;
                for (const auto& c : box) {
                    lo = std::min(lo, channel(c.colour, k));
                    hi = std::max(hi, channel(c.colour, k));
                }
                if (hi - lo > range) {
                    range = hi - lo;
                    best = k;
                }
            }
            return best;
        };
        while (palette.size() + static_cast<qsizetype>(boxes.size()) < 256) {
            // Split the box whose colour spread weighs most in the picture.
            double bestScore = 0;
            int bestBox = -1;
            for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
                if (boxes[i].size() < 2) {
                    continue;
                }
                int range = 0;
                widest(boxes[i], range);
                qint64 pixels = 0;
                for (const auto& c : boxes[i]) {
                    pixels += c.count;
                }
                const double score = range * std::sqrt(static_cast<double>(pixels));
                if (score > bestScore) {
                    bestScore = score;
                    bestBox = i;
                }
            }
            if (bestBox < 0) {
                break;
            }
            auto box = std::move(boxes[bestBox]);
            int range = 0;
            const int k = widest(box, range);
            std::stable_sort(box.begin(), box.end(),
                             [&](const ColourCount& a, const ColourCount& b) {
                                 return channel(a.colour, k) < channel(b.colour, k);
                             });
            qint64 total = 0;
            for (const auto& c : box) {
                total += c.count;
            }
            qint64 running = 0;
            std::size_t cut = 1;
            for (std::size_t i = 0; i + 1 < box.size(); ++i) {
                running += box[i].count;
                cut = i + 1;
                if (running * 2 >= total) {
                    break;
                }
            }
            boxes[bestBox].assign(box.begin(), box.begin() + static_cast<std::ptrdiff_t>(cut));
            boxes.emplace_back(box.begin() + static_cast<std::ptrdiff_t>(cut), box.end());
        }
        for (const auto& box : boxes) {
            double r = 0, g = 0, b = 0, n = 0;
            for (const auto& c : box) {
                r += qRed(c.colour) * static_cast<double>(c.count);
                g += qGreen(c.colour) * static_cast<double>(c.count);
                b += qBlue(c.colour) * static_cast<double>(c.count);
                n += static_cast<double>(c.count);
            }
            palette.push_back(qRgb(static_cast<int>(std::lround(r / n)),
                                   static_cast<int>(std::lround(g / n)),
                                   static_cast<int>(std::lround(b / n))));
        }
    }
    // The picture format has room for exactly 256 entries; the spare ones stay black.
    while (palette.size() < 256) {
        palette.push_back(qRgb(0, 0, 0));
    }
    return palette;
}

quint32 ReadLe(const QByteArray& bytes, int offset, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    }
    return value;
}

void SavePicture(const QImage& picture, const QString& path) {
    if (picture.size() != QSize(kPictureWidth, kPictureHeight)) {
        Fail(path + ": drawn at the wrong size");
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, BuildPalette(rgb));
    // The row padding is written as it lies in memory: clear it, or the files differ per run.
    for (int y = 0; y < indexed.height(); ++y) {
        std::memset(indexed.scanLine(y) + indexed.width(), 0,
                    static_cast<std::size_t>(indexed.bytesPerLine() - indexed.width()));
    }
    if (!indexed.save(path, "BMP")) {
        Fail(path + ": cannot write");
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(path + ": cannot read back");
    }
    const QByteArray bytes = file.readAll();
    const bool good = bytes.size() == kPictureFileSize && bytes.startsWith("BM") &&
                      ReadLe(bytes, 2, 4) == kPictureFileSize &&
                      ReadLe(bytes, 10, 4) == 14 + 40 + 1024 && ReadLe(bytes, 14, 4) == 40 &&
                      ReadLe(bytes, 18, 4) == kPictureWidth &&
                      ReadLe(bytes, 22, 4) == kPictureHeight &&  // positive: rows bottom-up
                      ReadLe(bytes, 26, 2) == 1 && ReadLe(bytes, 28, 2) == 8 &&
                      ReadLe(bytes, 30, 4) == 0;  // uncompressed
    if (!good) {
        Fail(path + ": not a 426 x 230 uncompressed 8-bit bitmap with a 256-entry colour table");
    }
}

// ---------------------------------------------------------------------------------------------
// Icons: 16 colours

// The standard 16-colour VGA palette, in its usual order.
constexpr std::array<QRgb, 16> kVga = {
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};
constexpr QRgb kBlack = kVga[0];
constexpr QRgb kSilver = kVga[7];
constexpr QRgb kGrey = kVga[8];
constexpr QRgb kRed = kVga[9];
constexpr QRgb kYellow = kVga[11];
constexpr QRgb kBlue = kVga[12];
constexpr QRgb kMagenta = kVga[13];
constexpr QRgb kCyan = kVga[14];
constexpr QRgb kWhite = kVga[15];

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

// Icon 128 for the desktop launcher and the start-up picture: the 32 x 32 drawing, smooth and
// in full colour.
QImage Icon128Large(int size) {
    const Icon128Pixels& l = kIcon128Pixels32;
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    const QPen outline(QColor(20, 20, 30), 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    QLinearGradient ground(0, 0, 32, 32);
    ground.setColorAt(0, QColor(130, 242, 250));
    ground.setColorAt(1, QColor(0, 204, 228));
    p.setPen(outline);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(0.6, 0.6, 30.8, 30.8), 3.5, 3.5);

    for (const auto& [sheet, colour] :
         {std::pair{l.blue, QColor(40, 84, 232)}, std::pair{l.magenta, QColor(226, 40, 204)}}) {
        const QRectF r(sheet.left + 0.3, sheet.top + 0.3, sheet.right - sheet.left + 0.4,
                       sheet.bottom - sheet.top + 0.4);
        p.setPen(outline);
        p.setBrush(colour);
        p.drawPath(DocumentPath(r, sheet.fold));
        p.setBrush(QColor(236, 240, 250));
        p.drawPath(FlapPath(r, sheet.fold));
        p.setPen(QPen(QColor(255, 255, 255, 235), 0.9, Qt::SolidLine, Qt::RoundCap));
        for (const int row : l.lines) {
            const qreal y = sheet.top + row + 0.5;
            const qreal right =
                row < sheet.fold + 1 ? r.right() - sheet.fold - 1.2 : r.right() - 2.2;
            p.drawLine(QPointF(r.left() + 2.4, y), QPointF(right, y));
        }
    }

    p.setPen(outline);
    p.setBrush(QColor(255, 226, 40));
    const DiagonalArrow& a = kArrow32;
    p.drawPath(DoubleArrowPath(QPointF(a.left - 0.2, a.top - 0.2),
                               QPointF(a.left + a.length + 1.2, a.top + a.length + 1.2), 1.55, 5.2,
                               4.6));

    const QString mark = QStringLiteral("?");
    QPainterPath glyph;
    glyph.addText(0, 0, TextFont(12, mark, true), mark);
    const QRectF bounds = glyph.boundingRect();
    const QRectF place(l.questionLeft - 0.2, l.questionTop - 0.2, 7.4, 10.4);
    QTransform fit;
    fit.translate(place.left(), place.top());
    fit.scale(place.width() / bounds.width(), place.height() / bounds.height());
    fit.translate(-bounds.left(), -bounds.top());
    glyph = fit.map(glyph);
    p.setPen(QPen(QColor(20, 20, 30), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glyph);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 24, 24));
    p.drawPath(glyph);
    p.end();
    return icon;
}

int VgaIndex(QRgb colour) {
    for (int i = 0; i < 16; ++i) {
        if (kVga[i] == (colour | 0xff000000u)) {
            return i;
        }
    }
    Fail(QStringLiteral("icon colour #%1 is not a VGA colour").arg(colour & 0xffffff, 6, 16));
}

// One 4-bit icon image as the ICO format stores it: a bitmap header of twice the height, the 16
// colours, the colour rows and the transparency (AND) rows, both bottom-up.
QByteArray IcoImage(const QImage& icon) {
    const int size = icon.width();
    const int colourRow = (size / 2 + 3) / 4 * 4;
    const int maskRow = (size / 8 + 3) / 4 * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(size) << qint32(size * 2) << quint16(1) << quint16(4) << quint32(0)
        << quint32((colourRow + maskRow) * size) << qint32(0) << qint32(0) << quint32(16)
        << quint32(0);
    for (const QRgb c : kVga) {
        out << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(0);
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(colourRow, '\0');
        for (int x = 0; x < size; ++x) {
            const QRgb c = icon.pixel(x, y);
            const int index = qAlpha(c) == 0 ? 0 : VgaIndex(c);
            row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        out.writeRawData(row.constData(), row.size());
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(icon.pixel(x, y)) == 0) {
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.writeRawData(row.constData(), row.size());
    }
    return bytes;
}

void SaveIcon(const std::vector<QImage>& images, const QString& path) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    std::vector<QByteArray> bodies;
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (const QImage& image : images) {
        bodies.push_back(IcoImage(image));
        out << quint8(image.width()) << quint8(image.height()) << quint8(16) << quint8(0)
            << quint16(1) << quint16(4) << quint32(bodies.back().size()) << offset;
        offset += static_cast<quint32>(bodies.back().size());
    }
    for (const QByteArray& body : bodies) {
        out.writeRawData(body.constData(), body.size());
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        Fail(path + ": cannot write");
    }
    file.close();

    // What Qt reads back must be what was drawn, pixel for pixel.
    QImageReader reader(path, "ico");
    if (reader.imageCount() != static_cast<int>(images.size())) {
        Fail(path + ": Qt does not see every image");
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        reader.jumpToImage(static_cast<int>(i));
        const QImage back = reader.read().convertToFormat(QImage::Format_ARGB32);
        if (back.size() != images[i].size()) {
            Fail(path + ": an image reads back at the wrong size");
        }
        for (int y = 0; y < back.height(); ++y) {
            for (int x = 0; x < back.width(); ++x) {
                const QRgb drawn = images[i].pixel(x, y);
                const QRgb read = back.pixel(x, y);
                const bool same = qAlpha(drawn) == 0 ? qAlpha(read) == 0 : read == drawn;
                if (!same) {
                    Fail(path + ": an image reads back differently");
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The picture windows' common layout

const QRect kFrame(3, 3, 414, 218);
constexpr int kShadow = 5;
const QRect kBand(kFrame.left() + 1, 180, kFrame.width() - 2, 32);

QImage NewPicture() {
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

void DrawFrame(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(kFrame.translated(kShadow, kShadow), QColor(128, 128, 128));
    p.fillRect(kFrame, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(kFrame.adjusted(0, 0, -1, -1));
    p.restore();
}

void DrawMakersMark(QPainter& p) {
    const QRect square(kFrame.right() - 8 - 26, kFrame.top() + 8, 26, 26);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(square, QColor(200, 24, 32));
    p.setPen(QColor(255, 255, 255));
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
    p.setFont(TextFont(17, text));
    p.drawText(kBand, Qt::AlignCenter, text);
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// 140: the start-up picture

QImage Picture140() {
    QImage picture = NewPicture();
    QPainter p(&picture);
    DrawFrame(p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QImage icon = Icon128Large(256);
    p.drawImage(QRect(30, 40, 120, 120), icon);

    const QString title = QStringLiteral("カクレン１号");
    p.setPen(QColor(24, 40, 110));
    p.setFont(TextFont(44, title, true));
    const QRect titleBox(160, 52, 246, 60);
    p.drawText(titleBox, Qt::AlignCenter, title);
    p.setPen(QPen(QColor(0, 190, 215), 3));
    p.drawLine(QPoint(182, 118), QPoint(384, 118));
    const QString tagline = QStringLiteral("文章を鍵で暗号に、暗号を文章に");
    p.setPen(QColor(70, 70, 80));
    p.setFont(TextFont(15, tagline));
    p.drawText(QRect(160, 124, 246, 30), Qt::AlignCenter, tagline);

    DrawMakersMark(p);
    DrawBand(p, QStringLiteral("KAKUREN Version 1.0"));
    p.end();
    return picture;
}

// ---------------------------------------------------------------------------------------------
// 145: key being made

void DrawSteam(QPainter& p, QPointF base) {
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int i = -1; i <= 1; ++i) {
        const qreal x = base.x() + i * 13;
        const qreal sway = i == 0 ? 5 : -4;
        QPainterPath wisp;
        wisp.moveTo(x, base.y());
        wisp.cubicTo(x + sway, base.y() - 10, x - sway, base.y() - 18, x,
                     base.y() - 28 + (i != 0) * 6);
        p.setPen(QPen(QColor(255, 255, 255), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(wisp);
        p.setPen(QPen(QColor(165, 165, 170), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(wisp);
    }
    p.restore();
}

// A grey cup seen from the front, standing on its saucer, with a sleepy face.
void DrawCup(QPainter& p, qreal cx, qreal bottom, int mood) {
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
        p.drawChord(QRectF(eye.x() - 5, eye.y() - 4, 10, 8), 180 * 16, 180 * 16);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(eye.x() - 6, eye.y() - 0.5), QPointF(eye.x() + 6, eye.y() + 0.5 * side));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 150, 170, 150));
        p.drawEllipse(QPointF(cx + side * 19, eyeY + 9), 5, 3);
    }
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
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

QImage Picture145() {
    QImage picture = NewPicture();
    QPainter p(&picture);
    DrawFrame(p);
    p.setRenderHint(QPainter::Antialiasing);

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
    p.setClipPath(panelPath);
    p.fillRect(panel, QColor(250, 204, 218));
    for (int i = 0; i < 6; ++i) {
        p.fillRect(QRectF(panel.left() + 14 + i * 60, panel.top(), 28, panel.height()),
                   QColor(253, 218, 229));
    }
    p.fillRect(QRectF(panel.left(), 132, panel.width(), panel.bottom() - 132),
               QColor(196, 226, 248));
    p.fillRect(QRectF(panel.left(), 132, panel.width(), 3), QColor(160, 200, 232));
    p.restore();
    p.setPen(QPen(QColor(214, 150, 172), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(panelPath);

    const qreal bottom = 150;
    const std::array<qreal, 3> centres = {122, 213, 304};
    for (std::size_t i = 0; i < centres.size(); ++i) {
        DrawSteam(p, QPointF(centres[i] - 2, bottom - 66));
        DrawCup(p, centres[i], bottom, static_cast<int>(i));
    }

    // Sleepy letters drifting from the last cup.
    p.setPen(QColor(90, 110, 170));
    p.setFont(TextFont(16, QStringLiteral("Zz"), true));
    p.drawText(QPointF(346, 80), QStringLiteral("Z"));
    p.setFont(TextFont(12, QStringLiteral("z"), true));
    p.drawText(QPointF(360, 66), QStringLiteral("z"));

    DrawMakersMark(p);
    DrawBand(p, QStringLiteral("ただいま暗号鍵を作成しています。"));
    p.end();
    return picture;
}

// ---------------------------------------------------------------------------------------------
// 146: new key made

// A key along +x, with the hole for the ring at the origin.
void DrawKey(QPainter& p, QPointF hole, qreal angle) {
    p.save();
    p.translate(hole);
    p.rotate(angle);

    QPainterPath key;
    key.addEllipse(QPointF(9, 0), 17, 15);
    QPainterPath shaft;
    shaft.addRoundedRect(QRectF(24, -4.5, 72, 9), 2, 2);
    key = key.united(shaft);
    QPainterPath bit;
    bit.moveTo(66, 3);
    bit.lineTo(66, 14);
    bit.lineTo(72, 14);
    bit.lineTo(72, 10);
    bit.lineTo(77, 10);
    bit.lineTo(77, 15);
    bit.lineTo(84, 15);
    bit.lineTo(84, 9);
    bit.lineTo(89, 9);
    bit.lineTo(89, 13);
    bit.lineTo(96, 13);
    bit.lineTo(96, 3);
    bit.closeSubpath();
    key = key.united(bit);
    QPainterPath hole1;
    hole1.addEllipse(QPointF(0, 0), 5.5, 5.5);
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
    metal.setColorAt(0, QColor(250, 250, 252));
    metal.setColorAt(0.25, QColor(170, 172, 178));
    metal.setColorAt(0.5, QColor(236, 236, 240));
    metal.setColorAt(0.75, QColor(150, 152, 158));
    metal.setColorAt(1, QColor(250, 250, 252));
    p.setPen(QPen(QBrush(metal), 4.5));
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

QImage Picture146() {
    QImage picture = NewPicture();
    QPainter p(&picture);
    DrawFrame(p);
    p.setRenderHint(QPainter::Antialiasing);

    const QPointF ring(150, 50);
    const qreal radius = 30;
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
    cord.cubicTo(onRing(15) + QPointF(20, 18), tagHole + QPointF(-26, 12), tagHole);
    p.drawPath(cord);

    QPainterPath tagPath;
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
    const QRectF text(tag.left() + 28, tag.top() + 6, tag.width() - 34, tag.height() - 12);
    p.drawText(QRectF(text.left(), text.top(), text.width(), text.height() / 2), Qt::AlignCenter,
               line1);
    p.drawText(QRectF(text.left(), text.center().y(), text.width(), text.height() / 2),
               Qt::AlignCenter, line2);

    // Two keys on the ring, the ring drawn last so that it runs through their holes.
    DrawKey(p, onRing(150), 152);
    DrawKey(p, onRing(95), 72);
    DrawRing(p, ring, radius);

    DrawMakersMark(p);
    DrawBand(p, QStringLiteral("鍵は安全な場所に保管してください。"));
    p.end();
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kakuren-artwork RESOURCE-FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("pictures")) || !out.mkpath(QStringLiteral("icons"))) {
        Fail(out.path() + ": cannot make the output folders");
    }

    SavePicture(Picture140(), out.filePath(QStringLiteral("pictures/140.bmp")));
    SavePicture(Picture145(), out.filePath(QStringLiteral("pictures/145.bmp")));
    SavePicture(Picture146(), out.filePath(QStringLiteral("pictures/146.bmp")));

    SaveIcon({Icon128Small(32), Icon128Small(16)}, out.filePath(QStringLiteral("icons/128.ico")));
    SaveIcon({ArrowIcon(32, true), ArrowIcon(16, true)},
             out.filePath(QStringLiteral("icons/135.ico")));
    SaveIcon({ArrowIcon(32, false), ArrowIcon(16, false)},
             out.filePath(QStringLiteral("icons/136.ico")));

    const QString launcher = out.filePath(QStringLiteral("icons/kakuren-128.png"));
    if (!Icon128Large(256).save(launcher, "PNG")) {
        Fail(launcher + ": cannot write");
    }
    return 0;
}
