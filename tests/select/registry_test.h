/*
 * Creates registry fixtures under HKEY_LOCAL_MACHINE whose key names end in the process id, and
 * deletes them again in their destructors. PortRegistry also stores its key path in the
 * KQCOMM_PORTS_KEY environment variable, which is how the library reaches the test's port list.
 * PrinterQueueKey writes one queue's values under the spooler's Printers key. OposKey writes
 * device subkeys in one chosen WOW64 view. Copying is deleted on all three so exactly one object
 * deletes each key, and each must outlive the code that reads it.
 */
#pragma once
// Prefix-global fixtures with names unique to the test process: the
// communication library's port registry, printer queues, OPOS devices.

#include <windows.h>
#include <winspool.h>

#include <string>

namespace kq::test {

// The suffix is the same for every call within one process, so two OposKey objects in different
// views share one path, while parallel test processes get different keys.
inline std::wstring UniqueSuffix() {
    return std::to_wstring(::GetCurrentProcessId());
}

// The byte count includes the terminating null: "ab" is 3 wide characters, so 6 bytes. Any failure
// is ignored.
inline void SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Points KQComm.dll's registered ports at a key of this process; removed at the end.
class PortRegistry {
public:
    // A key left over from an earlier run with the same process id is deleted first, so its ports
    // cannot show up in this run.
    PortRegistry() : key_(L"SOFTWARE\\KQUtilityTest\\SelectPorts" + UniqueSuffix()) {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
        ::SetEnvironmentVariableW(L"KQCOMM_PORTS_KEY", key_.c_str());
    }
    // Clears the variable as well as the key, so a later fixture does not inherit a path to a
    // deleted key.
    ~PortRegistry() {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
        ::SetEnvironmentVariableW(L"KQCOMM_PORTS_KEY", nullptr);
    }
    PortRegistry(const PortRegistry&) = delete;
    PortRegistry& operator=(const PortRegistry&) = delete;

private:
    std::wstring key_;
};

// A printer queue the spooler lists, made the way Wine keeps them.
class PrinterQueueKey {
public:
    // If the key cannot be created, ok_ stays false and no values are written. Failures of the
    // later value writes are not checked.
    PrinterQueueKey(std::wstring name, const std::wstring& port, const std::wstring& driver)
        : name_(std::move(name)) {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kRoot + name_).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        SetText(key, L"Name", name_);
        SetText(key, L"Port", port);
        SetText(key, L"Printer Driver", driver);
        DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
        ::RegSetValueExW(key, L"Attributes", 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&attributes), sizeof attributes);
        ::RegCloseKey(key);
        ok_ = true;
    }
    // Runs even when construction failed; deleting a key that does not exist has no further effect
    // here.
    ~PrinterQueueKey() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kRoot + name_).c_str()); }
    PrinterQueueKey(const PrinterQueueKey&) = delete;
    PrinterQueueKey& operator=(const PrinterQueueKey&) = delete;
    bool ok() const { return ok_; }

private:
    static inline const std::wstring kRoot =
        L"System\\CurrentControlSet\\Control\\Print\\Printers\\";
    std::wstring name_;
    bool ok_ = false;
};

// OPOS printer devices under a key of this process, in one registry view.
class OposKey {
public:
    explicit OposKey(REGSAM view)
        : path_(L"SOFTWARE\\KQUtilityTest\\Opos" + UniqueSuffix()), view_(view) {}
    // The parent is opened in the same view the devices were written in, because the 64-bit and
    // 32-bit views are separate keys.
    ~OposKey() {
        HKEY parent = nullptr;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KQUtilityTest", 0,
                            KEY_ALL_ACCESS | view_, &parent) == ERROR_SUCCESS) {
            ::RegDeleteTreeW(parent, (L"Opos" + UniqueSuffix()).c_str());
            ::RegCloseKey(parent);
        }
    }
    OposKey(const OposKey&) = delete;
    OposKey& operator=(const OposKey&) = delete;
    const std::wstring& path() const { return path_; }
    // An empty port or physical port leaves that value out entirely, so the default argument adds
    // no PhysicalPort value.
    void AddDevice(const std::wstring& name, const std::wstring& port,
                   const std::wstring& physical = L"") {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (path_ + L"\\" + name).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | view_, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        if (!port.empty()) SetText(key, L"Port", port);
        if (!physical.empty()) SetText(key, L"PhysicalPort", physical);
        ::RegCloseKey(key);
    }

private:
    std::wstring path_;
    REGSAM view_;
};

} // namespace kq::test
