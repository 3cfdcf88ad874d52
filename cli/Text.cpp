#include "cli/Text.h"

#include <clocale>
#include <cstdlib>
#include <vector>

namespace kakuren::cli {

std::string Format(const char* format, std::initializer_list<std::string> values) {
    const std::vector<std::string> args(values);
    std::string text;
    std::size_t next = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        if (p[1] == '%') {
            text += '%';
            ++p;
            continue;
        }
        // "%s" or "%N$s"; anything else stands as it is, so that a faulty translation shows
        // rather than reads past the values.
        std::size_t index = next;
        const char* q = p + 1;
        if (*q >= '1' && *q <= '9' && q[1] == '$') {
            index = static_cast<std::size_t>(*q - '1');
            q += 2;
        }
        if (*q == 's' && index < args.size()) {
            text += args[index];
            next = index + 1;
            p = q;
        } else {
            text += *p;
        }
    }
    return text;
}

void SetUpTranslation() {
    std::setlocale(LC_ALL, "");
    const char* folder = std::getenv("KAKUREN_LOCALEDIR");
    ::bindtextdomain(kTextDomain,
                     folder != nullptr && *folder != '\0' ? folder : KAKUREN_LOCALEDIR);
}

}  // namespace kakuren::cli
