#pragma once
// OPOS printer devices of the local machine (read-only): the sub-keys of
// SOFTWARE\OLEforRetail\ServiceOPOS\POSPrinter. The 64-bit registry view is
// read first, then the 32-bit one, because an OPOS set-up may have written
// either.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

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

class OposDevices {
public:
    // keyPath below HKEY_LOCAL_MACHINE; tests give a key of their own.
    explicit OposDevices(std::wstring keyPath = kOposPrinterKey) : keyPath_(std::move(keyPath)) {}

    // The "Port" text of the first device whose "Port" carries the same port
    // number as portSegment (greater than 0).
    std::optional<std::wstring> ByPortNumber(const std::wstring& portSegment) const;
    // The "Port" text of the first device whose "PhysicalPort" is portName.
    std::optional<std::wstring> ByPhysicalPort(const std::wstring& portName) const;

private:
    std::wstring keyPath_;
};

} // namespace kq::select
