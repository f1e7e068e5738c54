#pragma once
// JSON parsing that never throws: picojson throws on a number that is not
// finite (such as 1E999), and a damaged file must not end the program.

#include <picojson.h>

#include <exception>
#include <string>
#include <string_view>

namespace kq {

// Parses one JSON value from text into out. Returns the error text, empty on
// success; *end (when given) receives where reading stopped.
inline std::string ParseJson(picojson::value& out, std::string_view text,
                             const char** end = nullptr) {
    std::string error;
    try {
        const char* stop = picojson::parse(out, text.data(), text.data() + text.size(), &error);
        if (end) *end = stop;
    } catch (const std::exception& e) {
        out = picojson::value();
        error = e.what()[0] ? e.what() : "number out of range";
        if (end) *end = text.data();
    }
    return error;
}

} // namespace kq
