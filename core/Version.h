// What --version prints, the same for the window program and kakuren-cli, and the lines an
// About box may quote.
#pragma once

#include <string>
#include <string_view>

namespace kakuren {

inline constexpr std::string_view kCopyrightLine = "Copyright (C) 2026 The KAKUREN developers";
inline constexpr std::string_view kLicenseLine =
    "License MIT: <https://opensource.org/licenses/MIT>";
inline constexpr std::string_view kFreeSoftwareLines =
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

// "kakuren-cli 1.0", then the lines above, each line ending in a newline.
inline std::string VersionText(std::string_view program, std::string_view version) {
    std::string text;
    text.append(program).append(" ").append(version).append("\n");
    text.append(kCopyrightLine).append("\n");
    text.append(kLicenseLine).append("\n");
    text.append(kFreeSoftwareLines).append("\n");
    return text;
}

}  // namespace kakuren
