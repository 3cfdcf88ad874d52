// The picture windows' pictures, each at the picture size, on a white field in a framed card
// with the maker's mark and a black band of text.
#pragma once

#include <QImage>

namespace kakuren::artwork {

// 140: the start-up picture.
QImage Picture140();

// 145: shown while a key is being made.
QImage Picture145();

// 146: shown when a new key is made.
QImage Picture146();

}  // namespace kakuren::artwork
