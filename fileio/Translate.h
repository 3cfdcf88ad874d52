// Messages that kakuren-cli shows in the user's language: English in the source, looked up in
// gettext's catalogue of the kakuren-cli domain. The window words its messages in Japanese
// itself and never binds this domain.
#pragma once

#include <libintl.h>

#include <initializer_list>
#include <string>

#define KAKUREN_TEXT_DOMAIN "kakuren-cli"
#define _(text) ::dgettext(KAKUREN_TEXT_DOMAIN, text)
#define N_(text) text

namespace kakuren {

// A translated message with its values put in: "%s" takes the next one, "%2$s" the second (a
// translation may need another order), "%%" is a percent sign. Nothing else is read, so a
// faulty catalogue can garble a message but never read past the values.
std::string Format(const char* format, std::initializer_list<std::string> values);
template <typename... Values>
std::string Format(const char* format, const Values&... values) {
    return Format(format, {std::string(values)...});
}

}  // namespace kakuren
