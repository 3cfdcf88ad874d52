/*
 * Fills a message template in one pass from left to right; inserted values are not scanned again,
 * so a "%s" inside one stays as it is.
 */
#include "fileio/Translate.h"

#include <vector>

namespace kakuren {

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
        std::size_t index = next;
        const char* q = p + 1;
        // Only one digit is read, so "%10$s" is copied unchanged.
        if (*q >= '1' && *q <= '9' && q[1] == '$') {
            index = static_cast<std::size_t>(*q - '1');
            q += 2;
        }
        if (*q == 's' && index < args.size()) {
            text += args[index];
            // Plain directives count on from a numbered one: "%2$s %s" takes the second and third
            // values.
            next = index + 1;
            p = q;
        } else {
            text += *p;  // not a directive of ours: shown as it stands
        }
    }
    return text;
}

}  // namespace kakuren
