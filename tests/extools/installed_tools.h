#pragma once
// The outside programs and their data installed where the utility looks for
// them, for the end-to-end tests and the set-up benchmark. Only in a Wine
// prefix made for the run (tests/extools/e2e.sh, tests/harness/run-in-prefix.sh):
// it writes the real registry keys and folders and installs a service.

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "base/bounded.h"
#include "base/folders.h"
#include "base/text.h"
#include "comm/kqc.h"
#include "comm/port_opener.h"
#include "extools/external_tools.h"
#include "fixtures.h"

namespace kqtest {

inline std::wstring ProgramFiles() {
    return kq::ShellFolder(CSIDL_PROGRAM_FILES);
}
inline std::wstring ServiceFolder() {
    return ProgramFiles() + L"\\ZYMET\\portcommunicationservice";
}
inline std::wstring ToolFolder() {
    return ProgramFiles() + L"\\ZYMET\\KQCOMUSB";
}
inline std::wstring WorkFolder() {
    return kq::ShellFolder(CSIDL_COMMON_APPDATA) + L"\\ZYMET\\KQUTL";
}

// Runs a program and waits for it (30 s at most); its exit code, or -1.
inline int RunAndWait(const std::wstring& program, const std::wstring& arguments) {
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &info))
        return -1;
    kq::Handle process(info.hProcess), thread(info.hThread);
    if (::WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

class InstalledTools {
public:
    // The stand-ins, the port configuration script, the service and the
    // virtual-port driver package at version 8; `settings` becomes the
    // emulator's settings file. False with error() on any failure.
    bool Install(const wchar_t* settings) {
        if (!InstallStandin(L"ZymetPA.exe", ToolFolder()) ||
            !InstallStandin(L"PortConfig.DLL", ServiceFolder()) ||
            !InstallStandin(L"PortCommService.exe", ServiceFolder()) ||
            !InstallFixture(L"PortConfig.ini", ServiceFolder() + L"\\PortConfig.ini") ||
            !InstallFixture(settings, kq::extools::PrepareToolPaths(WorkFolder()).parserSettings))
            return Fail("cannot install the stand-ins");
        if (RunAndWait(ServiceFolder() + L"\\PortCommService.exe", L"install") != 0)
            return Fail("cannot install the service");
        if (!reg_.Load(L"driver_package_v8.reg")) return Fail(reg_.error());
        return true;
    }
    bool LoadRegistry(const wchar_t* file) { return reg_.Load(file) || Fail(reg_.error()); }
    // ZymetPA.ini's [Run] key (DelayMs, ReleaseEvent, DoneEvent).
    void ToolScript(const wchar_t* key, const std::wstring& value) {
        ::WritePrivateProfileStringW(L"Run", key, value.c_str(),
                                     (ToolFolder() + L"\\ZymetPA.ini").c_str());
    }
    // Takes the emulator's connection away from COM42 again (bit 0x1000000 of ZymDM).
    bool DisconnectToolPort() { return LoadRegistry(L"port_device_flag_clear.reg"); }
    std::string ToolLog() const { return ReadLog(ToolFolder() + L"\\ZymetPA.log"); }
    std::string ServiceLog() const { return ReadLog(ServiceFolder() + L"\\PortCommService.log"); }
    const std::string& error() const { return error_; }

    // An application data record whose selected port is the descriptor
    // fixture on `pipeDevice`, registered with the library and opened as the
    // printer selection opens it.
    std::unique_ptr<kq::AppData> OpenPort(kq::CKQCEx& comm, const wchar_t* fixture,
                                          const std::string& pipeDevice) {
        kq::PortDescriptor port = LoadDescriptor(fixture, kq::Utf8ToWide(pipeDevice));
        if (comm.KQC_AddPort(&port) != 0) return Nothing("cannot register the port");
        auto record = std::make_unique<kq::AppData>();
        record->selected.port = port;
        record->paperSize = 6;
        record->resolution = 180;
        record->comm = comm.AsCommEx();
        kq::CopyBounded(record->workFolder, std::wstring_view(WorkFolder()));
        kq::PortOpenRule rule;
        rule.alsoAccepted = static_cast<kq::KQResult>(0x80000002u);
        if (kq::OpenPortByRule(comm, &record->selected.port, rule).stage != kq::PortOpenStage::Done)
            return Nothing("cannot open the port");
        return record;
    }

private:
    bool Fail(std::string text) {
        error_ = std::move(text);
        return false;
    }
    std::unique_ptr<kq::AppData> Nothing(std::string text) {
        error_ = std::move(text);
        return nullptr;
    }
    RegFixture reg_;
    std::string error_;
};

} // namespace kqtest
