#pragma once
// One JSON object held in memory and addressed by slash-separated member
// paths ("PaperWidth/Default/val"). No files and no Win32 here, so the path
// walk builds natively and is fuzzed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <picojson.h>

namespace kq::json {

// Result codes of the path operations.
inline constexpr std::int32_t kOk = 1;
inline constexpr std::int32_t kBadInput = -1;  // empty path; empty or malformed text
inline constexpr std::int32_t kMissing = -2;   // a name is missing or leads through a non-object
inline constexpr std::int32_t kWrongType = -3; // the last member has another type
inline constexpr std::int32_t kEmptyDocument = -4;
inline constexpr std::int32_t kRemoved = 0x7FFFFFFF;

class JsonDocument {
public:
    // Replaces the document with the object that text begins with (blanks
    // before it allowed, whatever follows it unread); a failure keeps the old one.
    std::int32_t Parse(std::string_view text);
    // Compact JSON text, no terminating zero.
    std::int32_t Serialize(std::vector<char>& out) const;

    std::int32_t GetString(std::string_view path, std::string& out) const;
    std::int32_t GetArraySize(std::string_view path, std::int32_t& count) const;
    std::int32_t GetArrayItemString(std::string_view arrayPath, std::uint32_t index,
                                    std::string_view itemPath, std::string& out) const;
    // Replaces an existing string member only.
    std::int32_t SetString(std::string_view path, std::string_view value);
    // Creates missing objects along the path and the final member.
    std::int32_t SetStringCreate(std::string_view path, std::string_view value);
    std::int32_t Remove(std::string_view path);

    // A setting: the object at path, its string member "val" and, when option
    // is given, its string member "opt" (empty when missing or not a string).
    // The same answer as GetString of path + "/val" and "/opt", in one walk.
    bool GetSetting(std::string_view path, std::string& value, std::string* option) const;

    // Every path whose walk ends at an object (names holding "/" and empty names cannot be
    // walked and are left out), parents before their members.
    std::vector<std::string> ObjectPaths() const;

    bool Empty() const { return root_.empty(); }

private:
    picojson::object root_;
};

} // namespace kq::json
