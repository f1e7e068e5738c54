/*
 * Reads the OPOS printer entries of the local machine's registry into an OposSnapshot and looks up
 * their port texts. ReadView walks one registry view's sub-keys through WalkSubKeys and records
 * each device's "Port" and "PhysicalPort" values, either of which may be absent; Read does this
 * for the 64-bit view and then the 32-bit one. The snapshot's look-ups answer the first matching
 * device in that order.
 */
#include "select/opos.h"

#include <windows.h>

#include <functional>

#include "base/win_handles.h"
#include "select/port_text.h"

namespace kq::select {

namespace {

std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name) {
    wchar_t buf[512] = {};
    // The size passed leaves one character free, so the terminator written below fits even when
    // the value fills the rest of the buffer.
    DWORD type = 0, size = sizeof(buf) - sizeof(wchar_t);
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // A value of any other type, such as a number, counts as absent.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The byte count returned may or may not include a terminator; writing one at that position
    // bounds the string either way.
    buf[size / sizeof(wchar_t)] = 0;
    return std::wstring(buf);
}

// Appends the devices of one view in index order.
void ReadView(const std::wstring& path, REGSAM view, std::vector<OposSnapshot::Device>& out) {
    RegKey root;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, root.put()) !=
        ERROR_SUCCESS)
        return;
    auto step = [&root](DWORD index, std::wstring& name) {
        wchar_t buf[256];
        DWORD len = 256;
        LONG rc = ::RegEnumKeyExW(root.get(), index, buf, &len, nullptr, nullptr, nullptr, nullptr);
        // A name over 255 characters makes RegEnumKeyExW answer ERROR_MORE_DATA, and WalkSubKeys
        // passes that index over.
        if (rc == ERROR_SUCCESS) name.assign(buf, len);
        return rc;
    };
    WalkSubKeys(step, [&](const std::wstring& name) {
        RegKey device;
        // A device key that cannot be opened is left out rather than added as an empty device.
        if (::RegOpenKeyExW(root.get(), name.c_str(), 0, KEY_READ | view, device.put()) ==
            ERROR_SUCCESS)
            out.push_back(
                {ReadText(device.get(), L"Port"), ReadText(device.get(), L"PhysicalPort")});
        return false; // every device
    });
}

} // namespace

bool WalkSubKeys(const SubKeyStep& step, const std::function<bool(const std::wstring&)>& visit) {
    std::wstring name;
    for (DWORD i = 0;; ++i) {
        name.clear();
        const LONG rc = step(i, name);
        // A too-long name skips only its own index; the walk goes on with the next.
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) return false; // the end, or a failing enumeration
        if (visit(name)) return true;
    }
}

OposSnapshot OposDevices::Read() const {
    std::vector<OposSnapshot::Device> devices;
    ReadView(keyPath_, KEY_WOW64_64KEY, devices);
    ReadView(keyPath_, KEY_WOW64_32KEY, devices);
    return OposSnapshot(std::move(devices));
}

std::optional<std::wstring> OposSnapshot::ByPortNumber(const std::wstring& portSegment) const {
    std::optional<long> wanted = PortNumber(portSegment);
    // A segment without a number, or with 0 or less, matches nothing.
    if (!wanted || *wanted <= 0) return std::nullopt;
    for (const Device& d : devices_) {
        if (!d.port) continue;
        std::optional<long> n = PortNumber(*d.port);
        if (n && *n == *wanted) return d.port;
    }
    return std::nullopt;
}

std::optional<std::wstring> OposSnapshot::ByPhysicalPort(const std::wstring& portName) const {
    if (portName.empty()) return std::nullopt;
    for (const Device& d : devices_) {
        // PhysicalPort must equal portName exactly, case included, and a matching device without a
        // Port is passed over.
        if (d.physicalPort && *d.physicalPort == portName && d.port) return d.port;
    }
    return std::nullopt;
}

} // namespace kq::select
