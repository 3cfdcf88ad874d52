/*
 * Sets the locale from the environment, then binds the message domain; an empty KAKUREN_LOCALEDIR
 * counts as unset.
 */
#include "cli/Text.h"

#include <clocale>
#include <cstdlib>

namespace kakuren::cli {

void SetUpTranslation() {
    std::setlocale(LC_ALL, "");
    const char* folder = std::getenv("KAKUREN_LOCALEDIR");
    ::bindtextdomain(KAKUREN_TEXT_DOMAIN,
                     folder != nullptr && *folder != '\0' ? folder : KAKUREN_LOCALEDIR);
}

}  // namespace kakuren::cli
