// Draws KAKUREN's icons and picture windows.
//
// To regenerate the artwork, configure with -DKAKUREN_TOOLS=ON, build the target
// kakuren-artwork and run it with the resource folder as its argument, e.g.
// `kakuren-artwork res`. It writes pictures/140.bmp, 145.bmp and 146.bmp (426 x 230, 8 bits per
// pixel, 256-entry colour table), icons/128.ico, 135.ico and 136.ico (32 x 32 and 16 x 16 in the
// 16 VGA colours), and the desktop launcher's icon in the hicolor theme:
// icons/hicolor/<N>x<N>/apps/org.kakuren.Kakuren.png for N = 16, 32, 48, 64, 128 and 256, each
// drawn at its size, and icons/hicolor/scalable/apps/org.kakuren.Kakuren.svg from the same
// painting code. It reads the pictures, icons and SVG back and stops with an error if one is not
// what the program expects. It needs no display, and the Japanese text needs the IPA P Gothic
// font (Debian: fonts-ipafont-gothic); it refuses to draw with a font that lacks a glyph. It
// also needs Qt SVG (Debian: qt6-svg-dev), which tools/deps.sh leaves out because no script
// builds this tool. With the same Qt and font, every run writes the same bytes.
//
// Where each part lives, beside this file:
//   Artwork.h                     the picture size, the VGA colours, the error exit
//   Fonts.h, Fonts.cpp            the font, refused if it falls back or lacks a glyph
//   Icons.h, Icons.cpp            the icons: 16-colour pixel work, and icon 128 drawn smooth at
//                                 any size
//   Pictures.h, Pictures.cpp      the three pictures and their common layout
//   ImageWriters.h, ImageWriters.cpp
//                                 the bitmap (with its colour table), icon, PNG and SVG files,
//                                 and the read-back checks

#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <cstdio>

#include "tools/artwork/Artwork.h"
#include "tools/artwork/Icons.h"
#include "tools/artwork/ImageWriters.h"
#include "tools/artwork/Pictures.h"

using namespace kakuren::artwork;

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

    // The desktop's icon theme looks the program up by its application id.
    const auto themeIcon = [&](const QString& size, const QString& suffix) {
        const QString folder = QStringLiteral("icons/hicolor/%1/apps").arg(size);
        if (!out.mkpath(folder)) {
            Fail(out.filePath(folder) + ": cannot make the folder");
        }
        return out.filePath(folder + QStringLiteral("/org.kakuren.Kakuren.") + suffix);
    };
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        SavePng(Icon128Large(size),
                themeIcon(QStringLiteral("%1x%1").arg(size), QStringLiteral("png")));
    }
    SaveSvg([](QPainter& p) { PaintIcon128(p, 256); }, 256, Icon128Large(256),
            themeIcon(QStringLiteral("scalable"), QStringLiteral("svg")));
    return 0;
}
