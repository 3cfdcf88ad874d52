// The program's icons: icon 128 (the program) and icons 135 and 136 (the arrow buttons).
#pragma once

#include <QImage>
#include <QPainter>

namespace kakuren::artwork {

// Icon 128 at 32 or 16 pixels, in the 16 VGA colours.
QImage Icon128Small(int size);

// An arrow button's icon at 32 or 16 pixels, in the 16 VGA colours; around the arrow,
// transparent.
QImage ArrowIcon(int size, bool pointsRight);

// Icon 128 drawn smooth at any size, for the desktop launcher and the start-up picture.
QImage Icon128Large(int size);

// Icon 128 painted onto p in the box from p's origin to (size, size), as Icon128Large draws it;
// the same painting records the scalable icon. At 32 pixels and below it is fitted to the pixel
// grid, so it is meant for a device whose units are pixels.
void PaintIcon128(QPainter& p, int size);

}  // namespace kakuren::artwork
