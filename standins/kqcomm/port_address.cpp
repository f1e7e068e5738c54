/*
 * Parses and formats the port address text. ParsePortAddress lowercases a copy only to find the
 * earlier of the two schemes, then parses the original text after it. ParseTcp takes four dotted
 * decimal octets, an optional port, and then the end of the text or a '/'. ParsePipe takes a name
 * of allowed characters up to '/'. Number is shared by both and rejects digit runs longer than
 * allowed.
 */
#include "standins/kqcomm/port_address.h"

namespace kq::kqcomm {

namespace {

// Only ASCII letters change and the length stays the same, so positions found in the lowered copy
// index the original text too.
std::wstring Lower(std::wstring_view s) {
    std::wstring out(s);
    for (auto& c : out)
        c = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    return out;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Decimal number of at most maxDigits digits at pos, advancing pos.
std::optional<uint32_t> Number(std::wstring_view s, std::size_t& pos, int maxDigits) {
    std::size_t start = pos;
    uint32_t v = 0;
    while (pos < s.size() && IsDigit(s[pos]) && static_cast<int>(pos - start) < maxDigits) {
        v = v * 10 + static_cast<uint32_t>(s[pos] - L'0');
        ++pos;
    }
    // A run longer than maxDigits fails instead of being split: "1234" with maxDigits 3 reads 123,
    // finds 4 still a digit and returns nullopt.
    if (pos == start || (pos < s.size() && IsDigit(s[pos]))) return std::nullopt;
    return v;
}

bool IsNameChar(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || IsDigit(c) || c == L'_' ||
           c == L'-' || c == L'.';
}

std::optional<PortAddress> ParseTcp(std::wstring_view s, uint16_t defaultPort) {
    PortAddress a;
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= s.size() || s[pos] != L'.') return std::nullopt;
            ++pos;
        }
        auto octet = Number(s, pos, 3);
        if (!octet || *octet > 255) return std::nullopt;
        a.ipv4 = (a.ipv4 << 8) | *octet;
    }
    a.port = defaultPort;
    if (pos < s.size() && s[pos] == L':') {
        ++pos;
        auto port = Number(s, pos, 5);
        // Five digits allow up to 99999, so values above 65535 are caught here, as is an explicit
        // port 0.
        if (!port || *port == 0 || *port > 65535) return std::nullopt;
        a.port = static_cast<uint16_t>(*port);
    }
    if (pos < s.size() && s[pos] != L'/') return std::nullopt;
    // This rejects the text when defaultPort is 0 and no port is written.
    if (a.port == 0) return std::nullopt;
    return a;
}

std::optional<PortAddress> ParsePipe(std::wstring_view s) {
    std::size_t end = 0;
    while (end < s.size() && s[end] != L'/') {
        if (!IsNameChar(s[end])) return std::nullopt;
        ++end;
    }
    if (end == 0 || end > kMaxPipeName) return std::nullopt;
    PortAddress a;
    a.kind = PortAddress::Kind::Pipe;
    a.name.assign(s.substr(0, end));
    // "." and ".." would walk out of the pipe folder.
    if (a.name.find_first_not_of(L'.') == std::wstring::npos) return std::nullopt;
    return a;
}

} // namespace

std::optional<PortAddress> ParsePortAddress(std::wstring_view text, uint16_t defaultTcpPort) {
    std::wstring lower = Lower(text);
    constexpr std::wstring_view tcp = L"tcp://";
    constexpr std::wstring_view pipe = L"pipe://kq/";
    std::size_t t = lower.find(tcp);
    std::size_t p = lower.find(pipe);
    if (t != std::wstring::npos && (p == std::wstring::npos || t < p))
        return ParseTcp(text.substr(t + tcp.size()), defaultTcpPort);
    if (p != std::wstring::npos) return ParsePipe(text.substr(p + pipe.size()));
    return std::nullopt;
}

std::wstring FormatPortAddress(const PortAddress& a) {
    if (a.kind == PortAddress::Kind::Pipe) return L"pipe://kq/" + a.name;
    std::wstring s = L"tcp://";
    for (int i = 3; i >= 0; --i) {
        s += std::to_wstring((a.ipv4 >> (i * 8)) & 0xFF);
        if (i) s += L'.';
    }
    // The port is always written, even when it came from the default.
    return s + L':' + std::to_wstring(a.port);
}

std::wstring PipePath(std::wstring_view name) {
    return L"\\\\.\\pipe\\kq\\" + std::wstring(name);
}

} // namespace kq::kqcomm
