// kakuren-cli's words: English in the source, translated through gettext's catalogue for the
// kakuren-cli domain when the locale asks for another language.
#pragma once

#include <libintl.h>

#include <initializer_list>
#include <string>

#define _(text) ::dgettext("kakuren-cli", text)
#define N_(text) text

namespace kakuren::cli {

inline constexpr char kTextDomain[] = "kakuren-cli";

// A translated message with its values put in: "%s" takes the next one, "%2$s" the second (a
// translation may need another order), "%%" is a percent sign.
std::string Format(const char* format, std::initializer_list<std::string> values);
template <typename... Values>
std::string Format(const char* format, const Values&... values) {
    return Format(format, {std::string(values)...});
}

// Binds the domain to the installed catalogue, or to the folder in KAKUREN_LOCALEDIR (for
// tests, from the build tree), and takes the locale from the environment.
void SetUpTranslation();

}  // namespace kakuren::cli
