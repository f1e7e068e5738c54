#pragma once
// Text encoders for the parser tests: the system's code page is not at hand natively, so
// "Latin-1" stands in for it (characters above U+00FF cannot be held).

#include <optional>
#include <string>
#include <string_view>

namespace kq::fleet::test {

inline std::optional<std::string> Identity(std::string_view s) {
    return std::string(s);
}

inline std::optional<std::string> Latin1(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size() && c <= 0xC3) {
            out +=
                static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace kq::fleet::test
