#pragma once
// The computer's wireless connection before the utility switched it: owned by
// the application for the whole run, filled at start-up, marked by the
// simple-AP setup when it joins a printer's access point, and used at exit to
// go back to the network the computer was on.

#include <string>

namespace kq {

struct WlanRestoreRecord {
    bool saved = false;    // a connected network was found at start-up
    bool switched = false; // the simple-AP setup joined a printer's access point
    std::wstring texts[6]; // see the indexes below; the others stay empty
};

namespace wlan {
inline constexpr int kSavedSsid = 0;      // SSID, each byte one UTF-16 unit
inline constexpr int kSavedProfile = 1;   // profile name of the connection
inline constexpr int kSavedInterface = 2; // interface identifier text "{GUID}"
} // namespace wlan

} // namespace kq
