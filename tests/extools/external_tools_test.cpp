// The tool context's Setup and IsAvailable over the real registry, settings
// file and PortConfig.DLL stand-in (under roots of this test process), with
// the recording communication library and fake tool and services: which
// section is read, when the port is handed over, and the view's flag.

#include <gtest/gtest.h>

#include "base/win_handles.h"
#include "extools/external_tools.h"
#include "fakes.h"
#include "fixtures.h"
#include "tests/app/temp_folder.h"
#include "tests/comm/fake_kqcomm_client.h"

namespace {

using namespace kq::extools;

// The binding and the fake both load this library by name. Within one process that is one module,
// so the fake's log shows the binding's calls.
constexpr const wchar_t* kFake = L"KQCommFake.dll";
// Also the prefix that DriverKey strips from kDriverPackageKey.
const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The driver package's entry under this process's root, and the root of its 32-bit view.
std::wstring DriverKey() {
    // Drops as many characters as kUninstall has, without checking them. The result is right only
    // while kDriverPackageKey starts with kUninstall. For example, kUninstall + "\X" becomes
    // TestRoot() + "\X".
    return kqtest::TestRoot() + std::wstring(kDriverPackageKey).substr(kUninstall.size());
}
// Includes the process id, so separate test processes use separate 32-bit keys.
std::wstring Wow32Root() {
    return L"SOFTWARE\\Wow6432Node\\KQUtilityTests\\extools" +
           std::to_wstring(::GetCurrentProcessId());
}

// Members are built in declaration order: log comes before services and tool, which hold it, and
// comm and fake load the library before SetUp checks it.
struct ExternalToolsTest : testing::Test {
    kqtest::TempFolder folder{L"extools"};
    kqtest::RegFixture reg;
    kq::KQC comm{kFake};
    kq::test::FakeKqc fake{kFake};
    kqtest::Log log;
    kqtest::FakeServiceManager services{log};
    kqtest::FakeToolRunner tool{log};
    kq::VirtualClock clock;
    // Empty by default, so no name resolves to a device until a case adds one.
    std::map<std::wstring, std::wstring> dosDevices; // names that map to a device path

    void SetUp() override {
        ASSERT_TRUE(comm.IsLoaded());
        fake.Reset();
        reg.Map(kPortDevicesKey, kqtest::TestRoot() + L"\\PORTS");
        reg.Map(kUninstall, kqtest::TestRoot());
        reg.RemoveAtEnd(kqtest::TestRoot());
        ASSERT_TRUE(kqtest::InstallStandin(L"PortConfig.DLL", folder.File(L"pcs")));
        ASSERT_TRUE(kqtest::InstallFixture(L"PortConfig.ini", folder.File(L"pcs\\PortConfig.ini")));
        services.Add(kSpoolerService);
        services.Add(kPortCommService);
    }
    // Loads the registry fixture, then copies the settings fixture to the path Setup reads.
    void Use(const wchar_t* regFile, const wchar_t* settings) {
        ASSERT_TRUE(reg.Load(regFile)) << reg.error();
        ASSERT_TRUE(kqtest::InstallFixture(settings, Paths().parserSettings));
    }
    ToolPaths Paths() const {
        ToolPaths paths;
        paths.parserSettings = folder.File(L"ZCPOSParser.ini");
        paths.couponMarker = folder.File(L"KQUCOUPON.INI");
        paths.assignmentTool = folder.File(L"ZymetPA.exe");
        paths.portConfigLibrary = folder.File(L"pcs\\PortConfig.DLL");
        return paths;
    }
    // The lambda reads dosDevices at call time and returns false for unknown names. The returned
    // pointers refer to fixture members, so the ToolSystem must not outlive the fixture.
    ToolSystem System() {
        ToolSystem system;
        system.portDevicesKey = kqtest::TestRoot() + L"\\PORTS";
        system.driverPackageKey = DriverKey();
        system.dosDevices = [this](const std::wstring& name, std::wstring& paths) {
            auto it = dosDevices.find(name);
            if (it == dosDevices.end()) return false;
            paths = it->second;
            return true;
        };
        system.services = &services;
        system.tool = &tool;
        system.clock = &clock;
        return system;
    }
};

// Journal on for the section that PortConfig.DLL names for ZSDPRT001, the
// port not connected: the tool runs with the system port name, the port is
// closed before and reopened after.
TEST_F(ExternalToolsTest, JournalOnVirtualPortRunsTheToolThenReopens) {
    Use(L"port_device_flag_clear.reg", L"ZCPOSParser_journal.ini");
    CExternalTools tools(Paths(), System());
    kq::PortDescriptor port = kqtest::LoadDescriptor(L"descriptor_tool.ini", L"pipe://kq/X");
    // One Setup both plans and, here, hands the port over.
    EXPECT_EQ(tools.Setup(&comm, L"KQ-R80", &port, 6, 180), 1);
    EXPECT_EQ(tools.Plan().section, L"KQEMU01");
    EXPECT_EQ(tools.Plan().port, L"ZSDPRT001");
    EXPECT_EQ(tools.Plan().systemPort, L"COM42");
    EXPECT_TRUE(tools.Plan().journal);
    EXPECT_FALSE(tools.Plan().coupon);
    EXPECT_EQ(tool.commandLine, L"\"" + Paths().assignmentTool + L"\" -RE1:COM42");
    // The port is closed before the tool runs and opened and initialised again after it.
    EXPECT_EQ(fake.Log(), "KQC_Close() KQC_SetPort(p) KQC_GetPort(p) KQC_Open(0) KQC_Initialize()");
    ASSERT_TRUE(tools.LastHandOver());
    EXPECT_EQ(tools.LastHandOver()->end, HandOverEnd::ToolEnded);
}

TEST_F(ExternalToolsTest, NothingIsHandedOverWhenConnectedOffOrAnotherModel) {
    struct Case {
        const char* what;
        const wchar_t* reg;
        const wchar_t* settings;
        bool journal;
    };
    const Case cases[] = {
        {"already connected", L"port_device_flag_set.reg", L"ZCPOSParser_journal.ini", true},
        {"features off", L"port_device_flag_clear.reg", L"ZCPOSParser_off.ini", false},
        {"another model", L"port_device_flag_clear.reg", L"ZCPOSParser_other_model.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.reg, c.settings);
        // The fake's log is reset per case but the service log is not, so an entry from any case
        // fails every later check.
        fake.Reset();
        CExternalTools tools(Paths(), System());
        kq::PortDescriptor port = kqtest::LoadDescriptor(L"descriptor_tool.ini", L"pipe://kq/X");
        EXPECT_EQ(tools.Setup(&comm, L"KQ-R80", &port, 6, 180), 1);
        EXPECT_EQ(tools.Plan().section, L"KQEMU01");
        EXPECT_EQ(tools.Plan().journal, c.journal);
        EXPECT_FALSE(tools.LastHandOver());
        EXPECT_EQ(fake.Log(), "");
        EXPECT_TRUE(log.empty());
    }
}

// The operator's set-up tool rewrites the emulator's settings while the
// utility runs; the next set-up reads them anew even when the new file has
// the old one's last-write time (a copy keeps its source's time).
TEST_F(ExternalToolsTest, SettingsChangedMeanwhileAreReadAtTheNextSetup) {
    Use(L"port_device_flag_clear.reg", L"ZCPOSParser_journal.ini");
    kq::PortDescriptor port = kqtest::LoadDescriptor(L"descriptor_tool.ini", L"pipe://kq/X");
    CExternalTools tools(Paths(), System());
    EXPECT_EQ(tools.Setup(&comm, L"KQ-R80", &port, 6, 180), 1);
    EXPECT_TRUE(tools.Plan().journal);
    ASSERT_TRUE(tools.LastHandOver());

    const std::wstring settings = Paths().parserSettings;
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(::GetFileAttributesExW(settings.c_str(), GetFileExInfoStandard, &before));
    ASSERT_TRUE(kqtest::InstallFixture(L"ZCPOSParser_off.ini", settings));
    {
        // Restores the old last-write time on the new file, so only re-reading the file, not
        // comparing times, can see the change. The inner scope closes the handle before Setup
        // reads the file.
        kq::FileHandle file(::CreateFileW(settings.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &before.ftLastWriteTime));
    }
    fake.Reset();
    log.clear();
    EXPECT_EQ(tools.Setup(&comm, L"KQ-R80", &port, 6, 180), 1);
    EXPECT_FALSE(tools.Plan().journal);
    EXPECT_FALSE(tools.LastHandOver());
    EXPECT_EQ(fake.Log(), "");
    EXPECT_TRUE(log.empty());
}

// The spooler branch: coupon on for the descriptor's own section, the
// library reports the connector off; services restarted in order.
TEST_F(ExternalToolsTest, SpoolerBranchAsksTheLibraryAndRestartsTheServices) {
    Use(L"port_device_flag_clear.reg", L"ZCPOSParser_journal.ini");
    CExternalTools tools(Paths(), System());
    kq::PortDescriptor port = kqtest::LoadDescriptor(L"descriptor_spooler.ini", L"pipe://kq/X");
    EXPECT_EQ(tools.Setup(&comm, L"KQ-R80", &port, 6, 180), 1);
    EXPECT_TRUE(tools.Plan().spoolerPath);
    EXPECT_EQ(tools.Plan().section, L"KQEMU02");
    EXPECT_TRUE(tools.Plan().coupon);
    EXPECT_EQ(fake.Log(), "KQC_IsPortConnectorEnabled(p) KQC_SetPortConnector(1) KQC_Close() "
                          "KQC_SetPort(p) KQC_GetPort(p) KQC_Open(0) KQC_Initialize()");
    // The port communication service stops after the spooler and starts before it.
    EXPECT_EQ(log, (kqtest::Log{"spooler:stop", "pcs:stop", "pcs:start", "spooler:start"}));
    EXPECT_TRUE(tools.IsAvailable()); // the spooler path always is
}

TEST_F(ExternalToolsTest, MissingArgumentsAndDirectNetworkPathsFail) {
    Use(L"port_device_flag_clear.reg", L"ZCPOSParser_journal.ini");
    CExternalTools tools(Paths(), System());
    kq::PortDescriptor port = kqtest::LoadDescriptor(L"descriptor_spooler.ini", L"pipe://kq/X");
    // Each missing argument fails on its own, with 0.
    EXPECT_EQ(tools.Setup(nullptr, L"KQ-R80", &port, 6, 180), 0);
    EXPECT_EQ(tools.Setup(&comm, nullptr, &port, 6, 180), 0);
    EXPECT_EQ(tools.Setup(&comm, L"KQ-R80", nullptr, 6, 180), 0);
    kq::CopyBounded(port.devicePath, std::wstring_view(L"TCP://192.0.2.1:9100"));
    // A direct TCP device path also returns 0. Across all four calls, no library call is made and
    // no service is touched.
    EXPECT_EQ(tools.Setup(&comm, L"KQ-R80", &port, 6, 180), 0);
    EXPECT_EQ(fake.Log(), "");
    EXPECT_TRUE(log.empty());
}

TEST_F(ExternalToolsTest, AvailableWithDriverAbove7AndAVirtualPort) {
    Use(L"port_device_flag_set.reg", L"ZCPOSParser_off.ini");
    struct Case {
        const char* what;
        const wchar_t* driver;
        bool realPort;
        bool available;
    };
    const Case cases[] = {
        {"no driver", nullptr, false, false},
        {"driver 6", L"driver_package_v6.reg", false, false},
        {"driver 8", L"driver_package_v8.reg", false, true},
        {"driver 8, real port", L"driver_package_v8.reg", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kqtest::RegFixture driver;
        // The 32-bit uninstall view goes to a per-process root, so the driver_package fixtures can
        // be loaded without touching the system's keys. Each iteration's fixture removes its keys,
        // so a case starts without the previous case's driver.
        driver.Map(L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                   Wow32Root());
        driver.Map(kUninstall, kqtest::TestRoot());
        driver.RemoveAtEnd(Wow32Root());
        driver.RemoveAtEnd(DriverKey());
        if (c.driver) {
            ASSERT_TRUE(driver.Load(c.driver)) << driver.error();
        }
        dosDevices.clear();
        // Sixteen characters: "\Device\Serial5" and the null that ends the list, so the embedded
        // terminator is kept.
        if (c.realPort) dosDevices[L"COM42"] = std::wstring(L"\\Device\\Serial5\0", 16);
        CExternalTools tools(Paths(), System());
        // Before any Setup there is no port to judge, so the answer is false even with driver 8.
        EXPECT_FALSE(tools.IsAvailable()); // no port yet
        kq::PortDescriptor port = kqtest::LoadDescriptor(L"descriptor_tool.ini", L"pipe://kq/X");
        EXPECT_EQ(tools.Setup(&comm, L"KQ-R80", &port, 6, 180), 1);
        EXPECT_EQ(tools.IsAvailable(), c.available);
    }
}

TEST(ToolPaths, UnderTheGivenFolders) {
    ToolPaths paths =
        MakeToolPaths(L"C:\\ProgramData\\ZYMET\\KQUTL", L"C:\\ProgramData", L"C:\\Program Files");
    EXPECT_EQ(paths.parserSettings, L"C:\\ProgramData\\ZYMET\\KQCommandEmulator\\ZCPOSParser.ini");
    EXPECT_EQ(paths.couponMarker, L"C:\\ProgramData\\ZYMET\\KQUTL\\KQUCOUPON.INI");
    EXPECT_EQ(paths.assignmentTool, L"C:\\Program Files\\ZYMET\\KQCOMUSB\\ZymetPA.exe");
    EXPECT_EQ(paths.portConfigLibrary,
              L"C:\\Program Files\\ZYMET\\portcommunicationservice\\PortConfig.DLL");
    // An empty first folder leaves just the bare file name for the coupon marker.
    EXPECT_EQ(MakeToolPaths(L"", L"C:\\D", L"C:\\P").couponMarker, L"KQUCOUPON.INI");
}

} // namespace
