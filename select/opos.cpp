#include "select/opos.h"

#include <windows.h>

#include <functional>

#include "base/win_handles.h"
#include "select/port_text.h"

namespace kq::select {

namespace {

std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name) {
    wchar_t buf[512] = {};
    DWORD type = 0, size = sizeof(buf) - sizeof(wchar_t);
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    buf[size / sizeof(wchar_t)] = 0;
    return std::wstring(buf);
}

// Walks the devices of one view in index order; the first whose values
// `match` accepts gives its "Port" text.
std::optional<std::wstring> Walk(const std::wstring& path, REGSAM view,
                                 const std::function<bool(HKEY)>& match) {
    RegKey root;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, root.put()) !=
        ERROR_SUCCESS)
        return std::nullopt;
    auto step = [&root](DWORD index, std::wstring& name) {
        wchar_t buf[256];
        DWORD len = 256;
        LONG rc = ::RegEnumKeyExW(root.get(), index, buf, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_SUCCESS) name.assign(buf, len);
        return rc;
    };
    std::optional<std::wstring> found;
    WalkSubKeys(step, [&](const std::wstring& name) {
        RegKey device;
        if (::RegOpenKeyExW(root.get(), name.c_str(), 0, KEY_READ | view, device.put()) !=
            ERROR_SUCCESS)
            return false;
        if (!match(device.get())) return false;
        found = ReadText(device.get(), L"Port");
        return found.has_value();
    });
    return found;
}

std::optional<std::wstring> WalkBothViews(const std::wstring& path,
                                          const std::function<bool(HKEY)>& match) {
    if (auto found = Walk(path, KEY_WOW64_64KEY, match)) return found;
    return Walk(path, KEY_WOW64_32KEY, match);
}

} // namespace

bool WalkSubKeys(const SubKeyStep& step, const std::function<bool(const std::wstring&)>& visit) {
    std::wstring name;
    for (DWORD i = 0;; ++i) {
        name.clear();
        const LONG rc = step(i, name);
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) return false; // the end, or a failing enumeration
        if (visit(name)) return true;
    }
}

std::optional<std::wstring> OposDevices::ByPortNumber(const std::wstring& portSegment) const {
    std::optional<long> wanted = PortNumber(portSegment);
    if (!wanted || *wanted <= 0) return std::nullopt;
    return WalkBothViews(keyPath_, [&](HKEY device) {
        auto port = ReadText(device, L"Port");
        if (!port) return false;
        std::optional<long> n = PortNumber(*port);
        return n && *n == *wanted;
    });
}

std::optional<std::wstring> OposDevices::ByPhysicalPort(const std::wstring& portName) const {
    if (portName.empty()) return std::nullopt;
    return WalkBothViews(keyPath_, [&](HKEY device) {
        auto physical = ReadText(device, L"PhysicalPort");
        return physical && *physical == portName;
    });
}

} // namespace kq::select
