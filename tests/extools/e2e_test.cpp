// The set-up end to end, in a Wine prefix of its own (tests/extools/e2e.sh
// makes and removes it: the spooler is stopped here). The stand-ins are
// installed where the utility looks for them, the fixtures go to the real
// registry keys and files, the port is registered with the communication
// library stand-in and served by a private virtual printer; then the
// printer information read's port-connector flag runs the whole procedure.
//
// One test per branch, each with its own port descriptor fixture:
//   ToolBranch     journal on for a registered virtual port: the assignment
//                  tool runs with the port's name, the port is reopened;
//   SpoolerBranch  the descriptor's spooler field set, origin 3: the
//                  spooler and the port communication service are stopped
//                  and started again in order, the port is reopened.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "base/folders.h"
#include "base/text.h"
#include "comm/kqc.h"
#include "comm/port_opener.h"
#include "extools/external_tools.h"
#include "fixtures.h"
#include "vprinter/vprinter_fixture.h"

namespace {

using namespace kq::extools;

constexpr kq::KQResult kOpenAccepted = static_cast<kq::KQResult>(0x80000002u);

std::wstring ProgramFiles() {
    return kq::ShellFolder(CSIDL_PROGRAM_FILES);
}
std::wstring ServiceFolder() {
    return ProgramFiles() + L"\\ZYMET\\portcommunicationservice";
}
std::wstring ToolFolder() {
    return ProgramFiles() + L"\\ZYMET\\KQCOMUSB";
}
std::wstring WorkFolder() {
    return kq::ShellFolder(CSIDL_COMMON_APPDATA) + L"\\ZYMET\\KQUTL";
}

// Runs a program and waits for it; its exit code, or -1.
int RunAndWait(const std::wstring& program, const std::wstring& arguments) {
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

DWORD ServiceState(const wchar_t* name) {
    std::unique_ptr<IService> service = SystemServices().Open(name);
    return service ? service->State() : 0;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        kq::test::VirtualPrinterOptions options;
        options.tcp = false;
        printer_ = std::make_unique<kq::test::VirtualPrinter>(options);
        ASSERT_TRUE(printer_->Start()) << printer_->error();
        ASSERT_TRUE(comm_.IsLoaded());

        // The outside programs where the utility looks for them.
        ASSERT_TRUE(kqtest::InstallStandin(L"ZymetPA.exe", ToolFolder()));
        ASSERT_TRUE(kqtest::InstallStandin(L"PortConfig.DLL", ServiceFolder()));
        ASSERT_TRUE(kqtest::InstallStandin(L"PortCommService.exe", ServiceFolder()));
        ASSERT_TRUE(
            kqtest::InstallFixture(L"PortConfig.ini", ServiceFolder() + L"\\PortConfig.ini"));
        ASSERT_EQ(RunAndWait(ServiceFolder() + L"\\PortCommService.exe", L"install"), 0);
        ASSERT_TRUE(reg_.Load(L"driver_package_v8.reg")) << reg_.error();
    }
    void TearDown() override {
        comm_.KQC_Close();
        comm_.KQC_Terminate();
    }

    // The descriptor fixture on the printer's pipe, registered with the
    // library and opened as the printer selection opens it; the record
    // holds it as the selected port.
    void OpenPort(const wchar_t* fixture) {
        const std::wstring pipe = kq::Utf8ToWide(printer_->pipeDevice());
        kq::PortDescriptor port = kqtest::LoadDescriptor(fixture, pipe);
        ASSERT_EQ(comm_.KQC_AddPort(&port), 0);
        record_ = std::make_unique<kq::AppData>();
        record_->selected.port = port;
        record_->paperSize = 6;
        record_->resolution = 180;
        record_->comm = comm_.AsCommEx();
        kq::CopyBounded(record_->workFolder, std::wstring_view(WorkFolder()));
        kq::PortOpenRule rule;
        rule.alsoAccepted = kOpenAccepted;
        kq::PortOpenOutcome opened = kq::OpenPortByRule(comm_, &record_->selected.port, rule);
        ASSERT_EQ(opened.stage, kq::PortOpenStage::Done);
        const std::string received = Received();
        ASSERT_NE(received.find("1B 40"), std::string::npos) << received;
        ASSERT_EQ(printer_->Control("received clear").rfind("ok", 0), 0u);
    }
    std::string Received() { return printer_->Control("received"); }
    // The port works: the printer answers a real-time status request.
    bool PortAnswers() {
        const uint8_t ask[] = {0x10, 0x04, 0x01};
        uint32_t written = 0, read = 0;
        uint8_t reply[8] = {};
        return comm_.Write(ask, 3, &written, 2000) == 0 &&
               comm_.Read(reply, sizeof reply, &read, 2000) == 0 && read > 0;
    }
    std::string Log(const std::wstring& path) { return kqtest::ReadLog(path); }

    std::unique_ptr<kq::test::VirtualPrinter> printer_;
    kq::CKQCEx comm_;
    kqtest::RegFixture reg_;
    std::unique_ptr<kq::AppData> record_;
};

TEST_F(EndToEnd, ToolBranch) {
    ASSERT_TRUE(reg_.Load(L"port_device_flag_clear.reg")) << reg_.error();
    ASSERT_TRUE(kqtest::InstallFixture(L"ZCPOSParser_journal.ini",
                                       PrepareToolPaths(WorkFolder()).parserSettings));
    OpenPort(L"descriptor_tool.ini");

    EXPECT_EQ(PortConnectorFlag(*record_), 1); // driver 8 and a virtual port
    const std::string tool = Log(ToolFolder() + L"\\ZymetPA.log");
    EXPECT_NE(
        tool.find("args \"" + kq::WideToUtf8(ToolFolder()) + "\\ZymetPA.exe\" -RE1:COM42\r\n"),
        std::string::npos)
        << tool;
    EXPECT_NE(tool.find("done COM42"), std::string::npos) << tool;
    EXPECT_EQ(PortDevices().IsConnected(L"COM42"), true);
    // Reopened: the initialise sequence arrives again, and the port answers.
    EXPECT_EQ(Count(Received(), "1B 40"), 1u);
    EXPECT_TRUE(PortAnswers());

    // Connected through the emulator now: a second read hands nothing over.
    ASSERT_EQ(printer_->Control("received clear").rfind("ok", 0), 0u);
    EXPECT_EQ(PortConnectorFlag(*record_), 1);
    EXPECT_EQ(Count(Log(ToolFolder() + L"\\ZymetPA.log"), "args "), 1u);
    EXPECT_EQ(Count(Received(), "1B 40"), 0u);
}

TEST_F(EndToEnd, SpoolerBranch) {
    ASSERT_TRUE(kqtest::InstallFixture(L"ZCPOSParser_journal.ini",
                                       PrepareToolPaths(WorkFolder()).parserSettings));
    kq::VirtualClock noWait;
    ASSERT_TRUE(
        ServiceControl(SystemServices(), kServiceRunning, kSpoolerService, kq::SystemClock()));
    ASSERT_TRUE(
        ServiceControl(SystemServices(), kServiceRunning, kPortCommService, kq::SystemClock()));
    const std::wstring serviceLog = ServiceFolder() + L"\\PortCommService.log";
    const size_t before = Log(serviceLog).size();
    OpenPort(L"descriptor_spooler.ini");

    EXPECT_EQ(PortConnectorFlag(*record_), 1); // the spooler path is always available
    // The service stopped after the spooler and started before it.
    EXPECT_EQ(Log(serviceLog).substr(before),
              "stop spooler=stopped\r\nstopped\r\nstart spooler=stopped\r\nrunning\r\n");
    EXPECT_EQ(ServiceState(kSpoolerService), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ServiceState(kPortCommService), static_cast<DWORD>(SERVICE_RUNNING));
    int32_t connector = 0;
    EXPECT_EQ(comm_.KQC_IsPortConnectorEnabled(&connector), 0);
    EXPECT_EQ(connector, 1);
    EXPECT_EQ(Count(Received(), "1B 40"), 1u);
    EXPECT_TRUE(PortAnswers());

    // The running service keeps the state event signalled.
    SystemStateEvent event;
    EXPECT_EQ(event.Create(), EventOpen::Existed);
    EXPECT_TRUE(event.Wait(kStateEventLimitMs, noWait));
}

} // namespace
