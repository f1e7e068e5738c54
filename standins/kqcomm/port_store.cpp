/*
 * Keeps port descriptors in the registry under HKEY_LOCAL_MACHINE, at the path given by
 * PortsKeyPath, one subkey per port named by PortKeyName. Each subkey holds the raw descriptor
 * bytes as "Descriptor", an "Order" DWORD that sets the listing order, and readable text copies of
 * the names. List returns the ports sorted by Order. Add keeps an existing port's Order and places
 * a new port after the last one. Find and Remove look ports up only by the key name built from the
 * interface and port names.
 */
#include "standins/kqcomm/port_store.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/bounded.h"
#include "base/win_handles.h"

namespace kq::kqcomm {

namespace {

constexpr const wchar_t* kDefaultRoot = L"SOFTWARE\\KQUtility\\KQComm\\Ports";

bool OpenRoot(RegKey& key, bool create) {
    std::wstring path = PortsKeyPath();
    if (create)
        return ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, key.put(), nullptr) == ERROR_SUCCESS;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, key.put()) ==
           ERROR_SUCCESS;
}

bool ReadPort(HKEY root, const wchar_t* name, PortDescriptor& port, DWORD& order) {
    RegKey key;
    if (::RegOpenKeyExW(root, name, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    // Only a REG_BINARY value of exactly sizeof(PortDescriptor) bytes is accepted; anything else
    // makes the port count as absent.
    DWORD type = 0, size = sizeof(PortDescriptor);
    if (::RegQueryValueExW(key.get(), L"Descriptor", nullptr, &type, reinterpret_cast<BYTE*>(&port),
                           &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size != sizeof(PortDescriptor))
        return false;
    size = sizeof(order);
    if (::RegQueryValueExW(key.get(), L"Order", nullptr, &type, reinterpret_cast<BYTE*>(&order),
                           &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        order = MAXDWORD;
    return true;
}

void SetText(HKEY key, const wchar_t* name, std::wstring_view text) {
    std::wstring s(text);
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                     static_cast<DWORD>((s.size() + 1) * sizeof(wchar_t)));
}

struct Entry {
    DWORD order;
    PortDescriptor port;
};

bool ReadAll(HKEY root, std::vector<Entry>& entries) {
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // len is reset on each pass because RegEnumKeyExW overwrites it with the name length.
        DWORD len = 256;
        LONG rc = ::RegEnumKeyExW(root, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) return false;
        Entry e{};
        // Subkeys without a valid descriptor are skipped instead of failing the whole list;
        // stable_sort keeps enumeration order among equal Orders.
        if (ReadPort(root, name, e.port, e.order)) entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    return true;
}

} // namespace

std::wstring PortsKeyPath() {
    wchar_t buf[512];
    DWORD n = ::GetEnvironmentVariableW(L"KQCOMM_PORTS_KEY", buf, 512);
    // n of 512 or more means the buffer was too small, and 0 means the variable is unset; both
    // fall back to the default path.
    if (n > 0 && n < 512) return buf;
    return kDefaultRoot;
}

std::wstring PortKeyName(const PortDescriptor& port) {
    std::wstring name(FixedText(port.interfaceName));
    name += L'_';
    name += FixedText(port.portName);
    for (auto& c : name) {
        // Backslashes would nest keys, so they become '_'. Uppercasing makes lookups ignore ASCII
        // case, so interface "usb" with port "a\b" gives "USB_A_B".
        if (c == L'\\')
            c = L'_';
        else if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return name;
}

bool PortStore::List(std::vector<PortDescriptor>& out) {
    out.clear();
    RegKey root;
    // A missing root key means an empty list, not a failure.
    if (!OpenRoot(root, false)) return true; // nothing registered yet
    std::vector<Entry> entries;
    if (!ReadAll(root.get(), entries)) return false;
    for (auto& e : entries)
        out.push_back(e.port);
    return true;
}

bool PortStore::Add(const PortDescriptor& port) {
    // Both names are required because together they form the subkey name.
    if (port.interfaceName[0] == 0 || port.portName[0] == 0) return false;
    RegKey root;
    if (!OpenRoot(root, true)) return false;
    std::wstring name = PortKeyName(port);
    DWORD order = 0;
    PortDescriptor old{};
    // A port already stored keeps its Order, so adding it again updates it in place.
    if (!ReadPort(root.get(), name.c_str(), old, order)) {
        std::vector<Entry> entries;
        ReadAll(root.get(), entries);
        // A new port gets one more than the highest stored Order, or 1 if none exists: with Orders
        // 1, 2 and 5 stored, it gets 6.
        order = entries.empty() ? 1 : entries.back().order + 1;
    }
    RegKey key;
    if (::RegCreateKeyExW(root.get(), name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    if (::RegSetValueExW(key.get(), L"Descriptor", 0, REG_BINARY,
                         reinterpret_cast<const BYTE*>(&port),
                         sizeof(PortDescriptor)) != ERROR_SUCCESS)
        return false;
    ::RegSetValueExW(key.get(), L"Order", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&order),
                     sizeof(order));
    SetText(key.get(), L"Interface", FixedText(port.interfaceName));
    SetText(key.get(), L"Port", FixedText(port.portName));
    SetText(key.get(), L"DevicePath", FixedText(port.devicePath));
    SetText(key.get(), L"Printer", FixedText(port.printerName));
    return true;
}

bool PortStore::Remove(const PortDescriptor& port) {
    RegKey root;
    if (!OpenRoot(root, false)) return false;
    std::wstring name = PortKeyName(port);
    // Only the key name matters, so any descriptor with the same interface and port names removes
    // the entry.
    return ::RegDeleteKeyW(root.get(), name.c_str()) == ERROR_SUCCESS;
}

bool PortStore::Find(const PortDescriptor& key, PortDescriptor& out) {
    RegKey root;
    if (!OpenRoot(root, false)) return false;
    DWORD order = 0;
    // The stored Order is read and then discarded; only the descriptor is returned.
    return ReadPort(root.get(), PortKeyName(key).c_str(), out, order);
}

} // namespace kq::kqcomm
