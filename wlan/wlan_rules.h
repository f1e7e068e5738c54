#pragma once
// Window-free, platform-free rules of the wireless-LAN subsystem: signal
// levels, which networks are printers' access points, the passphrase a
// printer's access point gets by default, SSID bytes, and the profile
// document written before a connection.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kq::wlan {

// An SSID holds at most 32 bytes.
inline constexpr std::size_t kMaxSsidBytes = 32;
// The profile document is formatted into this many UTF-16 units, terminator included.
inline constexpr std::size_t kProfileCapacity = 1024;
// The simple access point of the printers and its fixed passphrase.
inline constexpr std::string_view kSimpleApSsid = "ZYMET_Printer";
inline constexpr std::string_view kSimpleApPassphrase = "90618273";
inline constexpr std::string_view kDirectMark = "DIRECT-KQ";
inline constexpr std::string_view kDirectPrefix = "DIRECT-KQ-";

// Signal quality 0..100 to the picture index 0..3 (quality / 25, 4 counted as 3).
int SignalLevel(unsigned quality);

// A printer's access point, as the list shows it: the SSID contains
// "DIRECT-KQ" or "ZYMET_Printer".
bool IsPrinterAccessPoint(std::string_view ssid);

// The passphrase tried first: "ZYMET_Printer" exactly gets the fixed one; an
// SSID longer than 10 bytes that contains "DIRECT-KQ-" its last ten bytes;
// any other an empty one.
std::string DefaultPassphrase(std::string_view ssid);

// SSID bytes shown as text: each byte one UTF-16 unit (at most 32 bytes taken).
std::wstring WidenSsid(std::string_view ssid);
// The way back: each unit narrowed to its byte. Empty when the text is longer
// than 32 units or a unit is above 0xFF (it never came from WidenSsid).
std::optional<std::string> NarrowSsid(std::wstring_view text);

// The profile name a connection by a new profile uses: the SSID as text.
std::wstring ProfileName(std::string_view ssid);

// The WPA2-personal profile document for `ssid` with `passphrase`. Texts are
// escaped for XML; an SSID that is not plain printable ASCII goes in as
// SSID/hex (its bytes) instead of SSID/name. Empty when the document would
// not fit kProfileCapacity units: it is refused, never cut.
std::optional<std::wstring> BuildProfileXml(std::string_view ssid, std::wstring_view passphrase);

// XML character data: & < > " ' as entities, anything outside printable
// ASCII as a character reference (the document declares US-ASCII).
std::wstring EscapeXml(std::wstring_view text);

} // namespace kq::wlan
