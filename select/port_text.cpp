/*
 * Pure text rules the port list uses to classify and match ports. A fixed table maps interface
 * names to a kind and a screen-string id. Two helpers take the tail of a device path, PortNumber
 * reads the digits after a six-character prefix, and HasProductDriverSuffix recognizes the
 * product's driver names.
 */
#include "select/port_text.h"

#include <algorithm>
#include <cwctype>

namespace kq::select {

namespace {

struct IfName {
    std::wstring_view name;
    int kind;
    int textId;
};

// Bluetooth has kind 5 but text id 6. Lookup compares the whole name and is case-sensitive.
constexpr IfName kInterfaces[] = {
    {L"COM", 1, 1}, {L"LPT", 2, 2}, {L"USB", 3, 3}, {L"NET", 4, 4}, {L"BT", 5, 6},
};

const IfName* FindInterface(std::wstring_view name) {
    for (const auto& i : kInterfaces)
        if (i.name == name) return &i;
    return nullptr;
}

} // namespace

int InterfaceKind(std::wstring_view interfaceName) {
    const IfName* i = FindInterface(interfaceName);
    return i ? i->kind : 0;
}

int InterfaceTextId(std::wstring_view interfaceName) {
    const IfName* i = FindInterface(interfaceName);
    return i ? i->textId : 0;
}

std::wstring_view PathTail(std::wstring_view path) {
    std::size_t slash = path.rfind(L'/');
    // A path ending in "/" gives an empty tail.
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::wstring_view> PathTailAfterSlash(std::wstring_view path) {
    std::size_t slash = path.rfind(L'/');
    if (slash == std::wstring_view::npos) return std::nullopt;
    return path.substr(slash + 1);
}

std::optional<long> PortNumber(std::wstring_view text) {
    constexpr std::size_t kPrefix = 6;
    if (text.size() <= kPrefix) return std::nullopt;
    long value = 0;
    for (wchar_t c : text.substr(kPrefix)) {
        if (c < L'0' || c > L'9') break;
        // Before the next digit, value is at most 99999999, so the result stays at or below
        // 999999999 and fits a 32-bit long. Any further digits are ignored.
        if (value > 99999999) break; // no port number is this long; stay clear of overflow
        value = value * 10 + (c - L'0');
    }
    return value;
}

bool HasProductDriverSuffix(std::wstring_view driverName) {
    for (std::wstring_view suffix :
         {L" Receipt5", L" Slip5", L" Validation5", L" Endorse5", L" Label5"})
        if (driverName.find(suffix) != std::wstring_view::npos) return true;
    return false;
}

} // namespace kq::select
