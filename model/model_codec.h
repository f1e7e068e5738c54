#pragma once
// Pure pieces of the model information store: query code to path, decimal
// text to number, model ids that are safe to put into a file name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kq::model {

// The path a query code addresses. Paper-width codes whose width byte names
// no width take the model file's default width: then needsDefaultWidth is set
// and the width's text belongs at widthAt. The text is held in place (the
// longest path a code builds has 45 characters): a query allocates nothing.
struct QueryPath {
    static constexpr std::size_t kCapacity = 64;
    char text[kCapacity]; // the first size characters are the path
    std::size_t size = 0;
    bool needsDefaultWidth = false;
    std::size_t widthAt = 0;

    std::string_view path() const { return {text, size}; }
    QueryPath& operator=(std::string_view s) {
        size = 0;
        return *this += s;
    }
    // Text beyond the capacity is dropped; BuildQueryPath never gets there.
    QueryPath& operator+=(std::string_view s) {
        const std::size_t n = s.size() < kCapacity - size ? s.size() : kCapacity - size;
        s.copy(text + size, n);
        size += n;
        return *this;
    }
};

// False when the code addresses no path at all.
bool BuildQueryPath(std::uint32_t code, QueryPath& out);

// The setting whose "val" names the default paper width node.
inline constexpr std::string_view kDefaultWidthSetting = "PaperWidth/Default";

// The code asking whether the feature of code is available.
constexpr std::uint32_t AvailabilityCode(std::uint32_t code) {
    return (code & 0xFFFFu) | 0xF0010000u;
}

// Leading decimal digits (after blanks and an optional sign), 0 when there
// are none; saturates instead of overflowing.
std::int32_t DecimalValue(std::string_view text);

// A model id becomes part of a file name: no folder separators, drive colon,
// wildcards or control characters, and not "." or "..".
bool IsSafeModelId(std::string_view id);

} // namespace kq::model
