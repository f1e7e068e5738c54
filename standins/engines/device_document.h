#pragma once
// The device document of the device information engine: built from the
// printer's identity answers, read by slash-separated paths. Pure: no Win32.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <picojson.h>

namespace kq::engines {

// Identity answers by field letter ('A' firmware ... 'K' Bluetooth).
using IdentityAnswers = std::map<char, std::string>;

// The identity fields Load asks for, in order.
inline constexpr std::string_view kIdentityFields = "ABCDEFGHIJK";

picojson::value BuildDeviceDocument(const IdentityAnswers& answers);

// The text at path: a string leaf, or a number written in decimal. nullopt
// for a missing path or an object.
std::optional<std::string> TextAt(const picojson::value& doc, std::string_view path);

} // namespace kq::engines
