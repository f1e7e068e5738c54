/*
 * Pure text rules for the Wi-Fi layer: signal levels from quality, which SSIDs count as printer
 * access points and their default passphrases, the one-byte-per-unit conversion between SSID bytes
 * and wide text, and the WPA2-personal profile XML built from these. ProfileName and
 * BuildProfileXml share the widened SSID as the profile name, and ConnectWithProfile relies on
 * that when it connects by that name.
 */
#include "wlan/wlan_rules.h"

#include <cstdio>

namespace kq::wlan {

int SignalLevel(unsigned quality) {
    // Steps of 25: e.g. quality 74 gives 2, and 75 through 100 all give 3, since 100/25 = 4 is
    // clamped.
    const unsigned level = quality / 25;
    return static_cast<int>(level > 3 ? 3 : level);
}

bool IsPrinterAccessPoint(std::string_view ssid) {
    // A substring match anywhere in the bytes, for either mark.
    return ssid.find(kDirectMark) != std::string_view::npos ||
           ssid.find(kSimpleApSsid) != std::string_view::npos;
}

std::string DefaultPassphrase(std::string_view ssid) {
    // Only an exact match gets the fixed passphrase; otherwise an SSID longer than ten bytes that
    // contains the direct prefix uses its last ten bytes, e.g. bytes 6 to 15 of a 16-byte SSID.
    if (ssid == kSimpleApSsid) return std::string(kSimpleApPassphrase);
    if (ssid.size() > 10 && ssid.find(kDirectPrefix) != std::string_view::npos)
        return std::string(ssid.substr(ssid.size() - 10));
    return {};
}

std::wstring WidenSsid(std::string_view ssid) {
    if (ssid.size() > kMaxSsidBytes) ssid = ssid.substr(0, kMaxSsidBytes);
    std::wstring text;
    text.reserve(ssid.size());
    // Each byte becomes one unit from 0 to 255, so NarrowSsid reverses this exactly.
    for (char c : ssid)
        text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return text;
}

std::optional<std::string> NarrowSsid(std::wstring_view text) {
    if (text.size() > kMaxSsidBytes) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size());
    for (wchar_t c : text) {
        if (static_cast<unsigned>(c) > 0xFF) return std::nullopt;
        bytes += static_cast<char>(c);
    }
    return bytes;
}

std::wstring ProfileName(std::string_view ssid) {
    return WidenSsid(ssid);
}

std::wstring EscapeXml(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'\'':
            out += L"&apos;";
            break;
        default:
            // Anything outside printable ASCII becomes a hex character reference, e.g. U+00E9
            // becomes "&#xE9;", so the text fits the US-ASCII declaration.
            if (c >= 0x20 && c < 0x7F) {
                out += c;
            } else {
                wchar_t ref[16];
                std::swprintf(ref, 16, L"&#x%X;", static_cast<unsigned>(c));
                out += ref;
            }
        }
    }
    return out;
}

namespace {

bool PlainAscii(std::string_view ssid) {
    for (char c : ssid) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) return false;
    }
    return true;
}

std::wstring HexOf(std::string_view bytes) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring hex;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

} // namespace

std::optional<std::wstring> BuildProfileXml(std::string_view ssid, std::wstring_view passphrase) {
    if (ssid.size() > kMaxSsidBytes) return std::nullopt;
    const std::wstring name = EscapeXml(ProfileName(ssid));
    // A fully printable SSID is written as its escaped name; any other byte forces the hex form,
    // two uppercase digits per byte.
    const std::wstring ssidElement =
        PlainAscii(ssid) ? L"<name>" + name + L"</name>\n" : L"<hex>" + HexOf(ssid) + L"</hex>\n";
    std::wstring xml;
    xml += L"<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"
           L"<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\n";
    xml += L"<name>" + name + L"</name>\n";
    xml += L"<SSIDConfig>\n<SSID>\n" + ssidElement + L"</SSID>\n</SSIDConfig>\n";
    xml += L"<connectionType>ESS</connectionType>\n"
           L"<connectionMode>manual</connectionMode>\n"
           L"<autoSwitch>false</autoSwitch>\n"
           L"<MSM>\n<security>\n<authEncryption>\n"
           L"<authentication>WPA2PSK</authentication>\n"
           L"<encryption>AES</encryption>\n"
           L"<useOneX>false</useOneX>\n"
           L"</authEncryption>\n<sharedKey>\n"
           L"<keyType>passPhrase</keyType>\n"
           L"<protected>false</protected>\n";
    // The passphrase is written escaped but readable, since protected is false.
    xml += L"<keyMaterial>" + EscapeXml(passphrase) + L"</keyMaterial>\n";
    xml += L"</sharedKey>\n</security>\n</MSM>\n</WLANProfile>\n";
    // The length limit applies to the whole document, passphrase included.
    if (xml.size() >= kProfileCapacity) return std::nullopt;
    return xml;
}

} // namespace kq::wlan
