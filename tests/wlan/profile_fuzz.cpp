// The profile document for any SSID bytes and passphrase: never longer than
// its buffer, and nothing of either can close an element or open one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wlan/wlan_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t ssidLen = data[0] % 40;
    if (size - 1 < ssidLen) return 0;
    const std::string ssid(reinterpret_cast<const char*>(data + 1), ssidLen);
    std::wstring passphrase;
    for (size_t i = 1 + ssidLen; i + 1 < size; i += 2)
        passphrase += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    const auto xml = kq::wlan::BuildProfileXml(ssid, passphrase);
    if (!xml) return 0;
    if (xml->size() >= kq::wlan::kProfileCapacity) std::abort();
    // The fixed document has exactly this many tags; an escaped text adds none.
    size_t tags = 0;
    for (wchar_t c : *xml) {
        if (c == L'<') ++tags;
        if (c >= 0x80) std::abort();
    }
    if (tags != 37) std::abort();
    return 0;
}
