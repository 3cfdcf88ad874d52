// What the drawings and the image writers share: the picture size, the 16 icon colours and the
// way the tool gives up.
#pragma once

#include <QRgb>
#include <QString>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace kakuren::artwork {

// Every picture window shows a picture of this size.
inline constexpr int kPictureWidth = 426;
inline constexpr int kPictureHeight = 230;

// The standard 16-colour VGA palette, in its usual order.
inline constexpr std::array<QRgb, 16> kVga = {
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};
inline constexpr QRgb kBlack = kVga[0];
inline constexpr QRgb kSilver = kVga[7];
inline constexpr QRgb kGrey = kVga[8];
inline constexpr QRgb kRed = kVga[9];
inline constexpr QRgb kYellow = kVga[11];
inline constexpr QRgb kBlue = kVga[12];
inline constexpr QRgb kMagenta = kVga[13];
inline constexpr QRgb kCyan = kVga[14];
inline constexpr QRgb kWhite = kVga[15];

// Half-written artwork is worse than none: any fault ends the run.
[[noreturn]] inline void Fail(const QString& message) {
    std::fprintf(stderr, "kakuren-artwork: %s\n", qPrintable(message));
    std::exit(1);
}

}  // namespace kakuren::artwork
