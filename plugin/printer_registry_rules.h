#pragma once
// What PrinterSetting.INI may tell the data manager: how many printers, and
// which folder of the work folder holds a printer's setting file. Pure: the
// manager reads the texts through the profile functions and asks here.

#include <cstdint>
#include <string>
#include <string_view>

namespace kq::printer_registry {

// The registry never holds more printers than this: a larger COUNT reads
// only the first ones, and no printer is added beyond it.
inline constexpr std::int32_t kMaxPrinters = 1000;

// The number of printers that a COUNT text announces, read as the profile
// functions read a number: blanks, an optional sign, then decimal digits up
// to the first other character. Unreadable or negative: 0; above the
// maximum: the maximum.
std::int32_t PrinterCount(std::wstring_view text);

// Whether a Dir value names a folder directly inside the work folder: one
// non-empty name without path separators, drive or stream colons, wildcard
// or control characters, and not ending in a dot or a blank (so neither "."
// nor ".." nor a name that Windows would shorten to one of them).
bool IsSafeFolderName(std::wstring_view dir);

// A device name as it may stand in a file name: path separators and the
// characters Windows does not allow in a name become "_".
std::wstring SafeFileName(std::wstring_view name);

} // namespace kq::printer_registry
