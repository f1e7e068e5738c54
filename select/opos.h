#pragma once
// OPOS printer devices of the local machine (read-only): the sub-keys of
// SOFTWARE\OLEforRetail\ServiceOPOS\POSPrinter. The 64-bit registry view is
// read first, then the 32-bit one, because an OPOS set-up may have written
// either.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kq::select {

inline constexpr const wchar_t* kOposPrinterKey =
    L"SOFTWARE\\OLEforRetail\\ServiceOPOS\\POSPrinter";

// One step of a sub-key enumeration, as RegEnumKeyExW answers it: ERROR_SUCCESS with
// the name, ERROR_MORE_DATA for a name longer than the buffer, ERROR_NO_MORE_ITEMS
// after the last one, any other code when the enumeration itself fails.
using SubKeyStep = std::function<LONG(DWORD index, std::wstring& name)>;

// Visits the sub-key names in index order until `visit` returns true (then true).
// A name too long for the buffer is passed over; any other error ends the walk,
// since a failing enumeration would fail the same way for every later index.
bool WalkSubKeys(const SubKeyStep& step, const std::function<bool(const std::wstring&)>& visit);

// The devices as read at one moment, in the order the look-ups visit them (the 64-bit view's
// in index order, then the 32-bit view's): a list of many rows asks this, not the registry, once
// per row.
class OposSnapshot {
public:
    struct Device {
        std::optional<std::wstring> port;         // "Port"
        std::optional<std::wstring> physicalPort; // "PhysicalPort"
    };
    explicit OposSnapshot(std::vector<Device> devices = {}) : devices_(std::move(devices)) {}

    // The "Port" text of the first device whose "Port" carries the same port
    // number as portSegment (greater than 0).
    std::optional<std::wstring> ByPortNumber(const std::wstring& portSegment) const;
    // The "Port" text of the first device with a "Port" whose "PhysicalPort" is portName.
    std::optional<std::wstring> ByPhysicalPort(const std::wstring& portName) const;

private:
    std::vector<Device> devices_;
};

class OposDevices {
public:
    // keyPath below HKEY_LOCAL_MACHINE; tests give a key of their own.
    explicit OposDevices(std::wstring keyPath = kOposPrinterKey) : keyPath_(std::move(keyPath)) {}

    // Every device of both views, read now.
    OposSnapshot Read() const;
    // One look-up each, on the registry as it is now.
    std::optional<std::wstring> ByPortNumber(const std::wstring& portSegment) const {
        return Read().ByPortNumber(portSegment);
    }
    std::optional<std::wstring> ByPhysicalPort(const std::wstring& portName) const {
        return Read().ByPhysicalPort(portName);
    }

private:
    std::wstring keyPath_;
};

} // namespace kq::select
