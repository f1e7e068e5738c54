// The set-up's system parts on the real registry, files, DLL loading,
// processes and events of the shared test prefix, each under a root of this
// test process: port devices, the driver package in both registry views,
// PortConfig.DLL and ZymetPA.exe (the stand-ins, copied into a test folder),
// the state event.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "extools/assignment_tool.h"
#include "extools/driver_package.h"
#include "extools/port_config.h"
#include "extools/port_devices.h"
#include "extools/state_event.h"
#include "fixtures.h"
#include "tests/app/temp_folder.h"

namespace {

using namespace kq::extools;
using kqtest::RegFixture;
using kqtest::TestRoot;

std::wstring DevicesRoot() {
    return TestRoot() + L"\\PORTS";
}

struct PortDevicesTest : testing::Test {
    RegFixture reg;
    void SetUp() override {
        reg.Map(kPortDevicesKey, DevicesRoot());
        reg.RemoveAtEnd(TestRoot());
        ASSERT_TRUE(reg.Load(L"port_devices_lookup.reg")) << reg.error();
    }
    PortDevices devices{DevicesRoot()};
};

TEST_F(PortDevicesTest, EmulatorIdComesFromTheFirstDeviceOfThatNameThatHasOne) {
    EXPECT_EQ(devices.EmulatorId(L"COM50"), L"EMU50"); // the first COM50 has an empty id
    EXPECT_EQ(devices.EmulatorId(L"COM51"), L"EMU51"); // name from the device key
    EXPECT_EQ(devices.EmulatorId(L"COM52"), L"EMU52"); // texts without terminator
    EXPECT_EQ(devices.EmulatorId(L"COM53"), L"EMU53");
    EXPECT_EQ(devices.EmulatorId(L"COM99"), std::nullopt); // the device key's name is hidden
    EXPECT_EQ(devices.EmulatorId(L"COM5"), std::nullopt);
    EXPECT_EQ(devices.EmulatorId(L""), std::nullopt);
}

TEST_F(PortDevicesTest, ConnectedFlagOfTheFirstDeviceOfThatName) {
    EXPECT_EQ(devices.IsConnected(L"COM50"), false); // the first COM50 has no flags
    EXPECT_EQ(devices.IsConnected(L"COM51"), true);  // flags in the device key
    EXPECT_EQ(devices.IsConnected(L"COM52"), true);
    EXPECT_EQ(devices.IsConnected(L"COM53"), false); // "Device Parameters" wins
    EXPECT_EQ(devices.IsConnected(L"COM77"), false); // no such device
    EXPECT_EQ(devices.IsConnected(L""), std::nullopt);
    EXPECT_EQ(PortDevices(DevicesRoot() + L"\\Missing").IsConnected(L"COM51"), std::nullopt);
}

TEST(PortDeviceFixtures, FlagBitClearAndSet) {
    for (const auto& [file, connected] :
         {std::pair{L"port_device_flag_clear.reg", false}, {L"port_device_flag_set.reg", true}}) {
        RegFixture reg;
        reg.Map(kPortDevicesKey, DevicesRoot());
        reg.RemoveAtEnd(TestRoot());
        ASSERT_TRUE(reg.Load(file)) << reg.error();
        PortDevices devices(DevicesRoot());
        EXPECT_EQ(devices.EmulatorId(L"COM42"), L"ZSDPRT001");
        EXPECT_EQ(devices.IsConnected(L"COM42"), connected);
    }
}

TEST(DriverPackage, ThirtyTwoBitViewFirstThenSixtyFourBit) {
    const std::wstring uninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    const std::wstring root32 = L"SOFTWARE\\Wow6432Node\\KQUtilityTests\\extools" +
                                std::to_wstring(::GetCurrentProcessId());
    const std::wstring key = TestRoot() + std::wstring(kDriverPackageKey).substr(uninstall.size());
    struct Case {
        const char* what;
        std::vector<const wchar_t*> files;
        std::optional<std::wstring> version;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"32-bit only", {L"driver_package_v6.reg"}, L"6.2.0"},
        {"64-bit only", {L"driver_package_v8.reg"}, L"8.1.0"},
        {"both: 32-bit wins", {L"driver_package_v6.reg", L"driver_package_v8.reg"}, L"6.2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegFixture reg;
        reg.Map(L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", root32);
        reg.Map(uninstall, TestRoot());
        reg.RemoveAtEnd(TestRoot());
        reg.RemoveAtEnd(root32);
        for (const wchar_t* file : c.files)
            ASSERT_TRUE(reg.Load(file)) << reg.error();
        std::optional<DriverPackage> package = ReadDriverPackage(key);
        ASSERT_EQ(package.has_value(), c.version.has_value());
        if (package) {
            EXPECT_EQ(package->displayVersion, *c.version);
            EXPECT_FALSE(package->installLocation.empty());
        }
    }
    // An entry without a version in the 32-bit view gives way to the 64-bit one.
    RegFixture reg;
    reg.Map(uninstall, TestRoot());
    reg.RemoveAtEnd(TestRoot());
    reg.RemoveAtEnd(root32);
    ASSERT_TRUE(reg.Load(L"driver_package_v8.reg")) << reg.error();
    kq::RegKey empty32;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                KEY_WRITE | KEY_WOW64_32KEY, nullptr, empty32.put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadDriverPackage(key)->displayVersion, L"8.1.0");
}

struct PortConfigTest : testing::Test {
    kqtest::TempFolder folder{L"portconfig"};
    std::wstring library;
    void SetUp() override {
        ASSERT_TRUE(kqtest::InstallStandin(L"PortConfig.DLL", folder.Path()));
        ASSERT_TRUE(kqtest::InstallFixture(L"PortConfig.ini", folder.File(L"PortConfig.ini")));
        library = folder.File(L"PortConfig.DLL");
    }
};

TEST_F(PortConfigTest, AsksKindThenNameAndReleasesTheLibrary) {
    PortConfigAnswer a = QueryPortConfig(library, L"ZSDPRT001");
    EXPECT_TRUE(a.loaded);
    EXPECT_EQ(a.numberResult, 0);
    EXPECT_EQ(a.number, 3);
    EXPECT_EQ(a.textResult, 0);
    EXPECT_EQ(a.text, L"USB#VID_0DD4&PID_0195#KQEMU01#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
    EXPECT_EQ(SectionFromPortConfig(a, L"COM", L"COM42"), L"KQEMU01");
    EXPECT_EQ(::GetModuleHandleW(library.c_str()), nullptr);
    // Scope 0 and the port name; item 0 for the kind, item 1 with room for 520 units.
    EXPECT_EQ(kqtest::ReadLog(folder.File(L"PortConfig.log")),
              "Number 0 ZSDPRT001 0\r\nString 0 ZSDPRT001 1 520\r\n");
}

TEST_F(PortConfigTest, AnswersOfEveryKind) {
    PortConfigAnswer named = QueryPortConfig(library, L"ZSDPRT002");
    EXPECT_EQ(SectionFromPortConfig(named, L"COM", L"COM42"), L"KQEMU02");

    PortConfigAnswer failed = QueryPortConfig(library, L"ZSDPRT003");
    EXPECT_EQ(failed.numberResult, 5);
    EXPECT_EQ(SectionFromPortConfig(failed, L"COM", L"COM42"), std::nullopt);

    PortConfigAnswer unknown = QueryPortConfig(library, L"ZSDPRT009");
    EXPECT_NE(unknown.numberResult, 0);

    // A name without terminator that fills the buffer: 519 units kept, the section 259.
    PortConfigAnswer unterminated = QueryPortConfig(library, L"ZSDPRT004");
    ASSERT_EQ(unterminated.textResult, 0);
    EXPECT_EQ(unterminated.text.size(), 519u);
    EXPECT_TRUE(unterminated.text.starts_with(L"KQEMU04ZZZ"));
    EXPECT_EQ(SectionFromPortConfig(unterminated, L"COM", L"COM42")->size(), 259u);
}

TEST_F(PortConfigTest, MissingLibraryOrExportsIsNotLoaded) {
    EXPECT_FALSE(QueryPortConfig(folder.File(L"NoSuch.DLL"), L"ZSDPRT001").loaded);
    // Only the named path: not the copy beside the program a plain name would find.
    EXPECT_FALSE(QueryPortConfig(L"PortConfig.DLL", L"ZSDPRT001").loaded);
    ASSERT_TRUE(kqtest::InstallStandin(L"KQCommFake.dll", folder.Path()));
    EXPECT_FALSE(QueryPortConfig(folder.File(L"KQCommFake.dll"), L"ZSDPRT001").loaded);
}

struct ToolTest : testing::Test {
    kqtest::TempFolder folder{L"zymetpa"};
    RegFixture reg;
    std::wstring tool;
    void SetUp() override {
        reg.Map(kPortDevicesKey, DevicesRoot());
        reg.RemoveAtEnd(TestRoot());
        ASSERT_TRUE(reg.Load(L"port_device_flag_clear.reg")) << reg.error();
        ASSERT_TRUE(kqtest::InstallStandin(L"ZymetPA.exe", folder.Path()));
        tool = folder.File(L"ZymetPA.exe");
        Script(L"DevicesKey", DevicesRoot());
    }
    void Script(const wchar_t* key, const std::wstring& value) {
        ::WritePrivateProfileStringW(L"Run", key, value.c_str(),
                                     folder.File(L"ZymetPA.ini").c_str());
    }
    std::string Log() { return kqtest::ReadLog(folder.File(L"ZymetPA.log")); }
    std::wstring Line(const std::wstring& port) { return *AssignmentToolCommandLine(tool, port); }
};

TEST_F(ToolTest, RunsTheToolWhichMarksThePortConnected) {
    SystemToolRunner runner;
    EXPECT_EQ(runner.Run(tool, Line(L"COM42"), kToolLimitMs, kq::SystemClock()), ToolEnd::Ended);
    const std::string log = Log();
    EXPECT_NE(log.find("args \"" + kq::WideToUtf8(tool) + "\" -RE1:COM42\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("done COM42"), std::string::npos) << log;
    EXPECT_EQ(PortDevices(DevicesRoot()).IsConnected(L"COM42"), true);
    // No handle of ours keeps the tool's main thread: once it ended, it is gone.
    const size_t ids = log.find("ids ");
    ASSERT_NE(ids, std::string::npos);
    unsigned long pid = 0, tid = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + ids, "ids %lu %lu", &pid, &tid), 2);
    kq::Handle thread(::OpenThread(SYNCHRONIZE, FALSE, tid));
    EXPECT_FALSE(thread);
}

TEST_F(ToolTest, ToolThatOutlastsTheLimitIsLeftToFinish) {
    const std::wstring tag = std::to_wstring(::GetCurrentProcessId());
    kq::Handle release(::CreateEventW(nullptr, TRUE, FALSE, (L"KQTestRelease" + tag).c_str()));
    kq::Handle done(::CreateEventW(nullptr, TRUE, FALSE, (L"KQTestDone" + tag).c_str()));
    Script(L"DelayMs", L"30000");
    Script(L"ReleaseEvent", L"KQTestRelease" + tag);
    Script(L"DoneEvent", L"KQTestDone" + tag);
    // Sixty nominal seconds are 60 ms on this clock; the tool waits for the release.
    kq::ScaledClock fast(1000);
    SystemToolRunner runner;
    EXPECT_EQ(runner.Run(tool, Line(L"COM42"), kToolLimitMs, fast), ToolEnd::TimedOut);
    EXPECT_EQ(PortDevices(DevicesRoot()).IsConnected(L"COM42"), false);
    // It was not stopped: released, it does its work.
    ::SetEvent(release.get());
    ASSERT_EQ(::WaitForSingleObject(done.get(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(PortDevices(DevicesRoot()).IsConnected(L"COM42"), true);
}

TEST_F(ToolTest, MissingToolIsNotStarted) {
    SystemToolRunner runner;
    EXPECT_EQ(runner.Run(folder.File(L"NoSuchTool.exe"), L"\"x\" -RE1:COM42", kToolLimitMs,
                         kq::SystemClock()),
              ToolEnd::NotStarted);
}

TEST(StateEvent, CreatedOrFoundAndWaitedForBounded) {
    const std::wstring name = L"Local\\KQTestStateEvent" + std::to_wstring(::GetCurrentProcessId());
    SystemStateEvent first(name.c_str()), second(name.c_str());
    kq::VirtualClock clock;
    EXPECT_EQ(first.Create(), EventOpen::Created);
    EXPECT_EQ(second.Create(), EventOpen::Existed);
    EXPECT_FALSE(second.Wait(kStateEventLimitMs, clock)); // not signalled: RealMs(20 s) is 0 here
    kq::Handle signal(::OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    ASSERT_TRUE(signal);
    ::SetEvent(signal.get());
    EXPECT_TRUE(second.Wait(kStateEventLimitMs, clock));
    first.Close();
    second.Close();
    EXPECT_FALSE(second.IsOpen());
    signal.reset();
    // Once every handle is closed the event is gone: the next one is new.
    EXPECT_EQ(first.Create(), EventOpen::Created);
}

} // namespace
