// The UTF-8 converter under its earlier name, for callers not yet moved to
// UnicodeConverter.h.
#pragma once

#include "codec/UnicodeConverter.h"
