#pragma once
// The stand-in's script: the wireless world one test plays (interfaces,
// networks, stored profiles, how scans report and what the calls answer),
// read from the JSON file that KQ_WLAN_SCRIPT names. See docs/wlan.md.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kq::wlanstandin {

struct Network {
    int iface = 0;          // index into the interfaces
    std::string ssid;       // bytes
    unsigned quality = 50;  // 0..100
    std::string profile;    // a stored profile's name; empty when none
    std::string passphrase; // what a written profile's key must be; empty: any key
    bool connected = false;
    bool storedProfileJoins = true; // false: the stored profile is stale (its key changed)
    std::string onConnectControl;   // "host:port" of a virtual printer's control channel
    std::string onConnectLine;      // the line sent there once the network is joined
};

struct Script {
    std::vector<GUID> interfaces;
    std::vector<Network> networks;
    std::string scan = "complete"; // complete | fail0 | fail | none
    uint32_t scanDelayMs = 20;
    uint32_t openResult = 0, enumResult = 0, scanResult = 0, listResult = 0;
    uint32_t setProfileResult = 0, connectResult = 0, disconnectResult = 0;
    // A joined network shows as connected only after this many list reads.
    uint32_t connectAfterReads = 1;
    std::wstring log; // every call, one line each; written profiles beside it
};

// Parses the script; false with `error` set when it cannot be read.
bool LoadScript(const std::wstring& path, Script& out, std::string& error);

} // namespace kq::wlanstandin
