// The Japanese fonts every text in the artwork is drawn with.
#pragma once

#include <QFont>
#include <QString>

namespace kakuren::artwork {

// The font at this pixel size, after making sure that it is the font asked for and that it has
// a glyph for every character of text; ends the run otherwise.
QFont TextFont(int pixelSize, const QString& text, bool bold = false);

// The same design with every full-width character a full em wide. The proportional family draws
// a full-width digit as narrow as an ASCII one, so a title that must read "１" takes it from here.
QFont FullWidthTextFont(int pixelSize, const QString& text, bool bold = false);

}  // namespace kakuren::artwork
