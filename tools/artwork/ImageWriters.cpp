/*
 * Writes the tool's images as BMP, ICO, PNG and SVG files and, except for the PNG, reads each file
 * back to check it. Pictures are reduced to 256 colours by a median cut and saved through Qt, then
 * their header fields are compared with fixed values. Icons are serialised by hand into ICO bytes,
 * and the SVG is recorded from a paint callback; Qt loads both again for a pixel comparison with
 * the drawing. Faults found on the way go to Fail, which ends the process, so a normal return
 * means that the checks passed.
 */
#include "tools/artwork/ImageWriters.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QList>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "tools/artwork/Artwork.h"

namespace kakuren::artwork {

// ---------------------------------------------------------------------------------------------
// Pictures: 8 bits per pixel

namespace {

// File header, info header, 256 colour entries of 4 bytes, then the rows, each padded to a
// multiple of 4 bytes: 426 pixels take 428 bytes, so the file has 1078 + 428 * 230 = 99518 bytes.
constexpr qint64 kPictureFileSize =
    14 + 40 + 256 * 4 + ((kPictureWidth + 3) / 4 * 4) * kPictureHeight;

// One distinct colour and the number of pixels that have it. The count is its weight when boxes
// are chosen, cut and averaged.
struct ColourCount {
    QRgb colour;
    qint64 count;
};

// The flat colours of a picture (the field, the band, the frame) get exact entries; the
// anti-aliased edges and gradients share the rest through a median cut.
QList<QRgb> BuildPalette(const QImage& image) {
    // The map keeps the colours in ascending order, and the stable sorts below keep that order
    // among ties, so the same picture gives the same palette on each run.
    std::map<QRgb, qint64> histogram;
    for (int y = 0; y < image.height(); ++y) {
        // Reading a row as QRgb needs a 32-bit image; SavePicture converts to RGB32 before it
        // calls this.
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
        // At most 40 colours are kept exact, and only those that cover at least 150 pixels. As
        // there are more than 256 colours here, at least 217 are left for the boxes, so the first
        // box is not empty.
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
        // Returns the channel with the largest spread (0 red, 1 green, 2 blue) and puts that
        // spread into range. On a tie the earlier channel wins, because only a larger spread
        // replaces it.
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
        // Each split adds one box, and each box becomes one palette entry, so exact colours and
        // boxes together stop at 256.
        while (palette.size() + static_cast<qsizetype>(boxes.size()) < 256) {
            // Split the box whose colour spread weighs most in the picture.
            double bestScore = 0;
            int bestBox = -1;
            for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
                // A box with a single colour cannot be divided.
                if (boxes[i].size() < 2) {
                    continue;
                }
                int range = 0;
                widest(boxes[i], range);
                qint64 pixels = 0;
                for (const auto& c : boxes[i]) {
                    pixels += c.count;
                }
                // The square root keeps large areas from taking all the splits, while still
                // counting them: a spread of 100 over 100 pixels scores 1000, a spread of 20 over
                // 10000 pixels scores 2000 and is split first.
                const double score = range * std::sqrt(static_cast<double>(pixels));
                if (score > bestScore) {
                    bestScore = score;
                    bestBox = i;
                }
            }
            if (bestBox < 0) {
                break;
            }
            // The box is moved out first, since its slot is refilled with the lower half while the
            // upper half is still being copied from it.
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
            // Cuts where the running count reaches half of the pixels, not half of the colours.
            // Counts of 10, 1 and 1 cut after the first colour, as 10 * 2 >= 12. The loop stops
            // before the last colour, so neither half is ever empty.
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
            // The entry is the mean of the box weighted by pixel count, so frequent colours pull
            // it towards themselves. Boxes are never empty, so n is not zero.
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

// Reads an unsigned little-endian number of up to 4 bytes, starting from its highest byte: 36 04
// 00 00 in hexadecimal gives 0x436, which is 1078. The cast to quint8 stops a byte above 0x7f from
// being sign-extended. The caller must make sure that the bytes exist.
quint32 ReadLe(const QByteArray& bytes, int offset, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    }
    return value;
}

}  // namespace

void SavePicture(const QImage& picture, const QString& path) {
    if (picture.size() != QSize(kPictureWidth, kPictureHeight)) {
        Fail(path + ": drawn at the wrong size");
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, BuildPalette(rgb));
    // The row padding is written as it lies in memory: clear it, or the files differ per run.
    for (int y = 0; y < indexed.height(); ++y) {
        // For a width of 426 these are the 2 bytes that round the row up to 428.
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
    // The size comparison must stay first: it ends the chain for a short file before ReadLe can
    // index past its end.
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

namespace {

// Gives the position in kVga, which fits in 4 bits. Alpha is ignored here, so callers deal with
// transparent pixels themselves; a colour outside the palette ends the run.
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
    // The icon is taken to be square, with a width that is a multiple of 8 so that both divisions
    // are exact. Rows are padded to 4 bytes: at 16 pixels a colour row has 8 bytes, and a mask row
    // grows from 2 bytes to 4.
    const int size = icon.width();
    const int colourRow = (size / 2 + 3) / 4 * 4;
    const int maskRow = (size / 8 + 3) / 4 * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(size) << qint32(size * 2) << quint16(1) << quint16(4) << quint32(0)
        << quint32((colourRow + maskRow) * size) << qint32(0) << qint32(0) << quint32(16)
        << quint32(0);
    // Colour table entries are stored as blue, green, red and a zero byte.
    for (const QRgb c : kVga) {
        out << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(0);
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(colourRow, '\0');
        for (int x = 0; x < size; ++x) {
            const QRgb c = icon.pixel(x, y);
            // A transparent pixel is stored as black, index 0: where the mask keeps the
            // background, the colour is combined with it by XOR, and zero leaves it unchanged.
            const int index = qAlpha(c) == 0 ? 0 : VgaIndex(c);
            // Two pixels share a byte, the left one in the high half: indices 9 and 12 give 0x9c.
            row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        // Raw writing matters here: streaming a QByteArray with << would put its length in front
        // of the data.
        out.writeRawData(row.constData(), row.size());
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(icon.pixel(x, y)) == 0) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.writeRawData(row.constData(), row.size());
    }
    return bytes;
}

}  // namespace

void SaveIcon(const std::vector<QImage>& images, const QString& path) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    std::vector<QByteArray> bodies;
    // Image data starts after the 6-byte header and one 16-byte directory entry per image. With a
    // 32-pixel image of 744 bytes followed by a 16-pixel one, the offsets are 38 and 782. The
    // bodies must therefore be written in the order of the entries.
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (const QImage& image : images) {
        bodies.push_back(IcoImage(image));
        // Width and height have one byte each, so 256 is stored as 0, which the ICO format reads
        // as 256.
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
    // Closing flushes the buffered bytes before the reader opens the same path.
    file.close();

    // What Qt reads back must be what was drawn, pixel for pixel.
    QImageReader reader(path, "ico");
    if (reader.imageCount() != static_cast<int>(images.size())) {
        Fail(path + ": Qt does not see every image");
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        reader.jumpToImage(static_cast<int>(i));
        // A failed read gives a null image, which the size comparison below turns into an error.
        const QImage back = reader.read().convertToFormat(QImage::Format_ARGB32);
        if (back.size() != images[i].size()) {
            Fail(path + ": an image reads back at the wrong size");
        }
        for (int y = 0; y < back.height(); ++y) {
            for (int x = 0; x < back.width(); ++x) {
                const QRgb drawn = images[i].pixel(x, y);
                const QRgb read = back.pixel(x, y);
                // Colour under full transparency is not compared, as IcoImage stores it as black.
                // A partly transparent pixel passes VgaIndex but fails here, because the mask can
                // only make it opaque.
                const bool same = qAlpha(drawn) == 0 ? qAlpha(read) == 0 : read == drawn;
                if (!same) {
                    Fail(path + ": an image reads back differently");
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The launcher's icon

void SavePng(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG")) {
        Fail(path + ": cannot write");
    }
}

// The reference must be size by size pixels and show the same drawing as paint, because the SVG is
// judged against it.
void SaveSvg(const std::function<void(QPainter&)>& paint, int size, const QImage& reference,
             const QString& path) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the generator, so the document in the buffer
        // is complete before it is read.
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(size, size));
        svg.setViewBox(QRect(0, 0, size, size));
        svg.setTitle(QStringLiteral("KAKUREN"));
        svg.setDescription(QStringLiteral("The program's icon"));
        QPainter p(&svg);
        paint(p);
        p.end();
    }
    // The generator sizes the image in millimetres at its resolution; an icon is sized in pixels.
    QString text = QString::fromUtf8(buffer.data());
    static const QRegularExpression kSize(
        QStringLiteral("<svg width=\"[^\"]*\" height=\"[^\"]*\""));
    // Exactly one match is required, so that the replacement changes the root element's size and
    // nothing else.
    if (text.count(kSize) != 1) {
        Fail(path + ": the SVG header is not the expected one");
    }
    text.replace(kSize, QStringLiteral("<svg width=\"%1\" height=\"%1\"").arg(size));
    const QByteArray bytes = text.toUtf8();
    // An embedded raster could pass the comparison at this one size and still blur when the icon
    // is scaled.
    if (bytes.contains("<image")) {
        Fail(path + ": the SVG holds a raster image");
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        Fail(path + ": cannot write");
    }
    file.close();

    // Rendered back from the file, it must be the drawing: every channel of every pixel within
    // a few levels of the direct rasterisation, which allows for rounding in the coordinates.
    QSvgRenderer renderer(path);
    // The default size comes from the rewritten width and height, so this also checks that
    // replacement.
    if (!renderer.isValid() || renderer.defaultSize() != QSize(size, size)) {
        Fail(path + ": Qt does not read the SVG back");
    }
    QImage back(size, size, QImage::Format_ARGB32);
    back.fill(Qt::transparent);
    QPainter p(&back);
    renderer.render(&p);
    p.end();
    const QImage drawn = reference.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = back.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b),
                                qAlpha(a) - qAlpha(b)}) {
                // A difference of 8 out of 255 in a channel still passes; 9 fails.
                if (std::abs(d) > 8) {
                    Fail(path + ": the SVG renders back differently");
                }
            }
        }
    }
}

}  // namespace kakuren::artwork
