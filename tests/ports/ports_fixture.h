#pragma once
// Shared pieces of the add-port tests: device pipes of this test process,
// the installed Bluetooth connector, programs run to their end, the
// application's services over real parts (the stand-in KQComm.dll, the
// engine stand-ins, the installation's model and language files, a virtual
// printer), and a script that drives a modal dialog from the modal loop.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_info.h"
#include "app/message_box.h"
#include "app/temp_folder.h"
#include "base/clock.h"
#include "base/folders.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "comm/connection_manager.h"
#include "comm/product_name.h"
#include "engines/device_info_wait.h"
#include "engines/engine_manager.h"
#include "kq/request_app.h"
#include "lang/localize_manager.h"
#include "model/model_info_manager.h"
#include "ports/port_page.h"
#include "ports/port_validation.h"
#include "tests/app/recording_sink.h"
#include "tests/service_table.h"
#include "tests/select/registry_test.h"
#include "tests/select/select_fixture.h"
#include "vprinter/vprinter_fixture.h"

namespace kq::test {

inline std::wstring BinFile(const wchar_t* name) {
    return BinFolder() + name;
}

// KQCOMM_DEVICE_PREFIX for this process: the device pipes that KQComm.dll and
// the connector look for are this process's own.
class DevicePrefix {
public:
    DevicePrefix() : prefix_(L"p" + std::to_wstring(::GetCurrentProcessId()) + L"_") {
        ::SetEnvironmentVariableW(L"KQCOMM_DEVICE_PREFIX", prefix_.c_str());
    }
    ~DevicePrefix() { ::SetEnvironmentVariableW(L"KQCOMM_DEVICE_PREFIX", nullptr); }
    DevicePrefix(const DevicePrefix&) = delete;
    DevicePrefix& operator=(const DevicePrefix&) = delete;

    // "pipe://kq/<prefix><name>", the device a virtual printer serves it as.
    std::string Device(const char* name) const { return "pipe://kq/" + WideToUtf8(prefix_) + name; }
    std::wstring PipePath(const wchar_t* name) const {
        return L"\\\\.\\pipe\\kq\\" + prefix_ + name;
    }
    const std::wstring& prefix() const { return prefix_; }

private:
    std::wstring prefix_;
};

inline std::wstring ConnectorFolder() {
    return ShellFolder(CSIDL_PROGRAM_FILESX86) + L"\\ZYMET\\KQ Bluetooth Connector";
}

// Copies the connector stand-in where the maker's installer puts the tool.
inline std::wstring InstallConnector() {
    std::error_code ec;
    std::filesystem::create_directories(ConnectorFolder(), ec);
    const std::wstring target = ConnectorFolder() + L"\\KQBluetoothConnector.exe";
    return ::CopyFileW(BinFile(L"KQBluetoothConnector.exe").c_str(), target.c_str(), FALSE)
               ? target
               : std::wstring();
}

// The connector and its settings file gone again.
inline void RemoveConnector() {
    std::error_code ec;
    std::filesystem::remove_all(ShellFolder(CSIDL_PROGRAM_FILESX86) + L"\\ZYMET", ec);
    std::filesystem::remove_all(ShellFolder(CSIDL_COMMON_APPDATA) + L"\\ZYMET\\KQBTConnector", ec);
}

// Points the connector stand-in at a virtual printer's control channel.
inline void WriteConnectorSettings(VirtualPrinter& printer, const std::wstring& printerName) {
    const std::wstring file =
        ShellFolder(CSIDL_COMMON_APPDATA) + L"\\ZYMET\\KQBTConnector\\KQBTSetting.ini";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    const std::wstring control =
        Utf8ToWide(printer.address()) + L":" + std::to_wstring(printer.controlPort());
    ::WritePrivateProfileStringW(L"VirtualPrinter", L"Control", control.c_str(), file.c_str());
    ::WritePrivateProfileStringW(L"VirtualPrinter", L"Printer", printerName.c_str(), file.c_str());
}

// Runs a program to its end (at most 30 s); its exit code, or ~0 when it did not run.
inline DWORD RunProgram(const std::wstring& program, const std::wstring& arguments,
                        std::string* output = nullptr) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (output && !::CreatePipe(&readEnd, &writeEnd, &sa, 0)) return ~0u;
    Handle reader(readEnd), writer(writeEnd);
    if (reader) ::SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (output) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = writer.get();
        si.hStdError = writer.get();
    }
    std::wstring line = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, output != nullptr,
                          CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return ~0u;
    Handle process(pi.hProcess), thread(pi.hThread);
    writer.reset();
    if (output) {
        char buf[4096];
        DWORD got = 0;
        while (::ReadFile(reader.get(), buf, sizeof buf, &got, nullptr) && got > 0)
            output->append(buf, got);
    }
    if (::WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) return ~0u;
    DWORD code = ~0u;
    ::GetExitCodeProcess(process.get(), &code);
    return code;
}

// The application's services over real parts, and a virtual printer with
// local ports for the pages: SERIAL1, SERIAL2, LPT1, USB1 and BT1.
class PortsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAppInfo(L"");
        models_.SetFolder(DistFolder().c_str());
        ASSERT_TRUE(models_.LoadModel(L"KQ-R80"));
        messages_.SetDefaultCaption(L"KQUtility");
        localize_.SetFolder(DistFolder() + L"LANG");
        ASSERT_TRUE(manager_.Binding().IsLoaded());
        engines_ = std::make_unique<CEngineManager>();
        engines_->SetEngineFolder(BinFolder());
        engines_->SetCommInterface(manager_.Binding().AsCommEx());
        names_ = std::make_unique<CEngineProductNameSources>(&models_, engines_.get(), L"KQ-R80");
        names_->SetDeviceInfoLoad([this](IDeviceInfoManager& engine) {
            return WaitForDeviceInfo(engine, ports::ValidationNameWaitRule(), *clock_);
        });
        manager_.SetProductNameSources(names_.get());
        app_.services = {
            {kServiceMessageBox, static_cast<IMessageBox*>(&messages_)},
            {kServiceEngines, static_cast<IEngineManager*>(engines_.get())},
            {kServiceAppInfo, static_cast<IAppInfo*>(&appInfo_)},
            {kServiceModelInfo, static_cast<IModelInfoManager*>(&models_)},
            {kServiceLocalize, static_cast<ILocalizeManager*>(&localize_)},
            {kServiceConnection, static_cast<IConnectionManager*>(&manager_)},
        };
        services_.requestApp = &app_;
        services_.messageBox = &messages_;
    }
    void TearDown() override {
        manager_.SetProductNameSources(nullptr);
        engines_.reset();
        manager_.Disconnect();
    }

    // AppInfo.ini of this test: the model, and `more` (further sections).
    void WriteAppInfo(const std::wstring& more) {
        kqtest::WriteUtf16File(folder_.File(L"AppInfo.ini"),
                               L"[common]\r\nUtilityName=KQUtility\r\nUtilityVersion=1.0.0\r\n"
                               L"ModelName=KQ-R80\r\n" +
                                   more);
    }

    // A printer whose device information names a supported model, on the pages' local ports.
    bool StartPrinter(std::vector<std::string> ports = {}, const char* typeName = "KQ-R80") {
        VirtualPrinterOptions options;
        options.tcp = false;
        options.pipe = false;
        options.typeName = typeName;
        options.extraPorts =
            ports.empty()
                ? std::vector<std::string>{prefix_.Device("SERIAL1"), prefix_.Device("SERIAL2"),
                                           prefix_.Device("LPT1"), prefix_.Device("USB1"),
                                           prefix_.Device("BT1")}
                : ports;
        printer_ = std::make_unique<VirtualPrinter>(options);
        const bool ok = printer_->Start();
        EXPECT_TRUE(ok) << printer_->error();
        return ok;
    }

    // The registered ports, as KQComm.dll lists them.
    std::vector<PortDescriptor> Registered() {
        uint32_t count = 0;
        manager_.Binding().KQC_EnumPort(nullptr, 0, &count, 0);
        std::vector<PortDescriptor> ports(count);
        std::vector<PortDescriptor*> pointers;
        for (auto& p : ports)
            pointers.push_back(&p);
        manager_.Binding().KQC_EnumPort(pointers.data(), count, &count, 0);
        ports.resize(count);
        return ports;
    }

    PortRegistry registry_;
    DevicePrefix prefix_;
    kqtest::TempFolder folder_{L"ports"};
    CAppInfo appInfo_{folder_.Slash()};
    CModelInfoManager models_;
    RecordingSink sink_;
    CMessageBox messages_{sink_};
    CLocalizeManager localize_;
    std::unique_ptr<VirtualPrinter> printer_;
    CConnectionManager manager_;
    // Engines talk through the binding: they go first.
    std::unique_ptr<CEngineManager> engines_;
    std::unique_ptr<CEngineProductNameSources> names_;
    Clock* clock_ = &SystemClock();
    ServiceTable app_;
    AddPortServices services_;
};

// Steps run one after the other from a thread timer, so that they run inside
// the modal loop of a dialog the test started. Each step waits until its
// condition holds. When the deadline passes first, `expired` is set and the
// rescue runs (it should end the dialog), so a failing test never hangs.
class ModalScript {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> action;
    };
    ModalScript(std::vector<Step> steps, std::function<void()> rescue, DWORD deadlineMs = 60000)
        : steps_(std::move(steps)), rescue_(std::move(rescue)),
          deadline_(::GetTickCount64() + deadlineMs) {
        Current() = this;
        timer_ = ::SetTimer(nullptr, 0, 20, &ModalScript::Tick);
    }
    ~ModalScript() {
        ::KillTimer(nullptr, timer_);
        Current() = nullptr;
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    bool finished() const { return next_ == steps_.size(); }
    bool expired() const { return expired_; }
    std::size_t done() const { return next_; }

private:
    static ModalScript*& Current() {
        static ModalScript* current = nullptr;
        return current;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript* s = Current();
        if (!s || s->running_) return;
        s->running_ = true; // an action may run a modal loop of its own
        if (s->next_ < s->steps_.size()) {
            Step& step = s->steps_[s->next_];
            if (!step.ready || step.ready()) {
                ++s->next_;
                step.action();
            } else if (::GetTickCount64() > s->deadline_ && !s->expired_) {
                s->expired_ = true;
                if (s->rescue_) s->rescue_();
            }
        }
        s->running_ = false;
    }

    std::vector<Step> steps_;
    std::function<void()> rescue_;
    ULONGLONG deadline_;
    std::size_t next_ = 0;
    bool running_ = false;
    bool expired_ = false;
    UINT_PTR timer_ = 0;
};

} // namespace kq::test
