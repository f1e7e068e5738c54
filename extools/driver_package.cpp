/*
 * Reads the package's uninstall entry from one registry view, then the other.
 */
#include "extools/driver_package.h"

#include <windows.h>

#include "base/registry.h"
#include "base/win_handles.h"

namespace kq::extools {

namespace {

std::optional<DriverPackage> ReadView(const std::wstring& keyPath, REGSAM view) {
    RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | view, key.put()) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::wstring> version = ReadRegText(key.get(), L"DisplayVersion");
    // An entry without a version counts as absent, so ReadDriverPackage goes on to the 64-bit
    // view.
    if (!version) return std::nullopt;
    DriverPackage package;
    package.displayVersion = std::move(*version);
    package.installLocation = ReadRegText(key.get(), L"InstallLocation").value_or(L"");
    return package;
}

} // namespace

std::optional<DriverPackage> ReadDriverPackage(const std::wstring& keyPath) {
    if (auto package = ReadView(keyPath, KEY_WOW64_32KEY)) return package;
    return ReadView(keyPath, KEY_WOW64_64KEY);
}

} // namespace kq::extools
