// kakuren-cli's words: see fileio/Translate.h.
#pragma once

#include "fileio/Translate.h"

namespace kakuren::cli {

using kakuren::Format;

// Takes the locale from the environment and binds the domain to the installed catalogue, or to
// the folder in KAKUREN_LOCALEDIR (a build tree's, for tests).
void SetUpTranslation();

}  // namespace kakuren::cli
