// The file formats the program reads its artwork in. A writer that cannot write ends the run;
// the picture and icon writers also read their file back and end it if the file is not what the
// program expects.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>
#include <vector>

namespace kakuren::artwork {

// A picture as an uncompressed 8-bit bitmap with a 256-entry colour table.
void SavePicture(const QImage& picture, const QString& path);

// Icon images (32 x 32, 16 x 16) in the 16 VGA colours as one 4-bit icon file; transparent
// pixels go to the mask.
void SaveIcon(const std::vector<QImage>& images, const QString& path);

// A full-colour image, for the desktop launcher.
void SavePng(const QImage& image, const QString& path);

// A drawing recorded as a scalable image size units across, for the desktop launcher. What it
// renders back at that size must look like reference, the same drawing rasterised directly.
void SaveSvg(const std::function<void(QPainter&)>& paint, int size, const QImage& reference,
             const QString& path);

}  // namespace kakuren::artwork
