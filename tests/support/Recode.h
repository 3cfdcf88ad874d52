// Whole texts through iconv: what the tests and benchmarks hold the codec's tables to, and how
// they make their code page 932 and UTF-16 inputs.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kakuren::test {

// `in` in the encoding `from` as `to`; throws when iconv lacks either or the text does not
// convert whole.
inline std::string Recode(const char* to, const char* from, std::string_view in) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv_open: ") + std::strerror(errno));
    std::string out(in.size() * 4 + 16, '\0');
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    char* op = out.data();
    std::size_t ol = out.size();
    const std::size_t done = iconv(cd, &ip, &il, &op, &ol);
    const int error = errno;
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("iconv: ") + std::strerror(error));
    out.resize(out.size() - ol);
    return out;
}

inline std::string ToCp932(std::string_view utf8) {
    return Recode("CP932", "UTF-8", utf8);
}

}  // namespace kakuren::test
