#pragma once
// What the emulator set-up tests share: port descriptors from fixture files,
// stand-ins copied from the build's bin folder, a registry root per test
// process, and waiting for a line in a stand-in's log.

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "base/bounded.h"
#include "base/clock.h"
#include "kq/port_descriptor.h"
#include "reg_fixture.h"

namespace kqtest {

// The folder of the running test program (the build's bin folder), with a backslash.
inline std::wstring BinFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text = path;
    return text.substr(0, text.find_last_of(L"\\/") + 1);
}

// Copies a stand-in from the bin folder into `folder` (made when missing).
inline bool InstallStandin(const std::wstring& file, const std::wstring& folder) {
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return ::CopyFileW((BinFolder() + file).c_str(), (folder + L"\\" + file).c_str(), FALSE) != 0;
}

// A key below HKLM\SOFTWARE of this test process.
inline std::wstring TestRoot() {
    return L"SOFTWARE\\KQUtilityTests\\extools" + std::to_wstring(::GetCurrentProcessId());
}

// A port descriptor from a fixture's [Port] section; "VPRINTER_PIPE" in the
// device path becomes `pipeDevice`.
inline kq::PortDescriptor LoadDescriptor(const std::wstring& file,
                                         const std::wstring& pipeDevice = L"") {
    const std::wstring path = FixtureFolder() + file;
    kq::PortDescriptor port{};
    auto text = [&](const wchar_t* key, wchar_t(&field)[kq::kPortTextLen]) {
        ::GetPrivateProfileStringW(L"Port", key, L"", field, kq::kPortTextLen, path.c_str());
    };
    text(L"InterfaceName", port.interfaceName);
    text(L"PortName", port.portName);
    text(L"DevicePath", port.devicePath);
    text(L"InstancePath", port.instancePath);
    text(L"SectionName", port.sectionName);
    text(L"PrinterName", port.printerName);
    if (std::wstring(port.devicePath) == L"VPRINTER_PIPE")
        kq::CopyBounded(port.devicePath, std::wstring_view(pipeDevice));
    port.fromPortText =
        static_cast<int32_t>(::GetPrivateProfileIntW(L"Port", L"FromPortText", 0, path.c_str()));
    port.origin =
        static_cast<int32_t>(::GetPrivateProfileIntW(L"Port", L"Origin", 0, path.c_str()));
    return port;
}

// Copies a fixture file to `target` (its folder made when missing).
inline bool InstallFixture(const std::wstring& file, const std::wstring& target) {
    std::wstring folder = target.substr(0, target.find_last_of(L'\\'));
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return ::CopyFileW((FixtureFolder() + file).c_str(), target.c_str(), FALSE) != 0;
}

inline std::string ReadLog(const std::wstring& path) {
    return ReadFileBytes(path);
}

} // namespace kqtest
