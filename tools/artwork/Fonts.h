// The Japanese font every text in the artwork is drawn with.
#pragma once

#include <QFont>
#include <QString>

namespace kakuren::artwork {

// The font at this pixel size, after making sure that it is the font asked for and that it has
// a glyph for every character of text; ends the run otherwise.
QFont TextFont(int pixelSize, const QString& text, bool bold = false);

}  // namespace kakuren::artwork
