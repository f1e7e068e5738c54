// Where the add-port pages find their outside tools, in the prefix's real
// places (App Paths, the Start menus, Program Files, the common application
// data), and what the stand-ins of those tools do.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/temp_folder.h"
#include "base/text.h"
#include "ports/tool_paths.h"
#include "tests/ports/ports_fixture.h"
#include "vprinter/vprinter_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace kq::ports;

std::wstring Folder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

bool MakeShortcut(const std::wstring& link, const std::wstring& target) {
    Microsoft::WRL::ComPtr<IShellLinkW> shell;
    Microsoft::WRL::ComPtr<IPersistFile> file;
    fs::create_directories(fs::path(link).parent_path());
    return SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(&shell))) &&
           SUCCEEDED(shell->SetPath(target.c_str())) && SUCCEEDED(shell.As(&file)) &&
           SUCCEEDED(file->Save(link.c_str(), TRUE));
}

void SetAppPath(const std::wstring& value, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

// A shortcut saved in a Start menu makes Wine start its menu builder, which
// writes desktop entries into the Linux user's home and holds the shortcut
// open for a while. The tests' shortcuts are for this prefix only.
class NoMenuBuilder {
public:
    NoMenuBuilder() {
        wchar_t old[512] = {};
        const DWORD n = ::GetEnvironmentVariableW(L"WINEDLLOVERRIDES", old, 512);
        had_ = n > 0 && n < 512;
        if (had_) old_ = old;
        const std::wstring value = (had_ ? old_ + L";" : L"") + L"winemenubuilder.exe=d";
        ::SetEnvironmentVariableW(L"WINEDLLOVERRIDES", value.c_str());
    }
    ~NoMenuBuilder() {
        ::SetEnvironmentVariableW(L"WINEDLLOVERRIDES", had_ ? old_.c_str() : nullptr);
    }
    NoMenuBuilder(const NoMenuBuilder&) = delete;
    NoMenuBuilder& operator=(const NoMenuBuilder&) = delete;

private:
    std::wstring old_;
    bool had_ = false;
};

class ToolPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        Clean();
        tool_ = folder_.File(L"ZymCa.exe");
        std::ofstream(fs::path(tool_)) << "stand-in";
    }
    void TearDown() override {
        Clean();
        EXPECT_EQ(FindAssignmentTool(), L"") << "nothing of the tool is left for other tests";
        ::CoUninitialize();
    }
    // Nothing of the tools in the prefix's real places.
    void Clean() {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAppPathsKey);
        std::error_code ec;
        for (const std::wstring& menu : StartMenuProgramFolders()) {
            fs::remove_all(menu + L"\\ZYMET KQCOMUSB Serial Emulation Driver", ec);
            fs::remove_all(menu + L"\\ZYMET", ec);
        }
    }
    kqtest::TempFolder folder_{L"tools"};
    std::wstring tool_;
    NoMenuBuilder noMenuBuilder_;
};

TEST_F(ToolPathsTest, AppPathsNamesTheToolOrItsFolder) {
    EXPECT_EQ(FindAssignmentTool(), L"") << "not installed";

    SetAppPath(folder_.Path()); // the conventional value: the folder
    EXPECT_EQ(FindAssignmentTool(), tool_);
    SetAppPath(folder_.Slash());
    EXPECT_EQ(FindAssignmentTool(), tool_);
    SetAppPath(tool_); // the program itself
    EXPECT_EQ(FindAssignmentTool(), tool_);

    ::SetEnvironmentVariableW(L"KQ_TEST_TOOLS", folder_.Path().c_str());
    SetAppPath(L"%KQ_TEST_TOOLS%", REG_EXPAND_SZ);
    EXPECT_EQ(FindAssignmentTool(), tool_);
}

TEST_F(ToolPathsTest, AnOverlongPathCountsAsNone) {
    const std::wstring deep = L"C:\\" + std::wstring(240, L'd');
    ::SetEnvironmentVariableW(L"KQ_TEST_DEEP", deep.c_str());
    SetAppPath(L"%KQ_TEST_DEEP%\\" + std::wstring(30, L'e'), REG_EXPAND_SZ); // 274 expanded
    EXPECT_EQ(AssignmentToolFromAppPaths(HKEY_LOCAL_MACHINE, kAppPathsKey), L"");
    EXPECT_EQ(FindAssignmentTool(), L"");
    // Fits when expanded, but not with the tool's name added.
    SetAppPath(L"%KQ_TEST_DEEP%\\" + std::wstring(12, L'e'), REG_EXPAND_SZ); // 256 characters
    EXPECT_EQ(FindAssignmentTool(), L"");

    // The Start menu is asked when App Paths gives nothing.
    const std::wstring link = Folder(CSIDL_COMMON_PROGRAMS) + kAssignmentShortcuts[0];
    ASSERT_TRUE(MakeShortcut(link, tool_));
    EXPECT_EQ(FindAssignmentTool(), tool_);
}

TEST_F(ToolPathsTest, StartMenuShortcutsOfBothMenusInTheirOrder) {
    const std::wstring other = folder_.File(L"Other.exe");
    std::ofstream(fs::path(other)) << "stand-in";
    const std::wstring common = Folder(CSIDL_COMMON_PROGRAMS);
    const std::wstring user = Folder(CSIDL_PROGRAMS);
    ASSERT_NE(common, user);

    // The current user's menu, second shortcut name.
    ASSERT_TRUE(MakeShortcut(user + kAssignmentShortcuts[1], other));
    EXPECT_EQ(FindAssignmentTool(), other);
    // The all-users menu comes first.
    ASSERT_TRUE(MakeShortcut(common + kAssignmentShortcuts[1], tool_));
    EXPECT_EQ(FindAssignmentTool(), tool_);
    // Within a menu the first name comes first.
    ASSERT_TRUE(MakeShortcut(common + kAssignmentShortcuts[0], other));
    EXPECT_EQ(FindAssignmentTool(), other);
    // App Paths before any menu.
    SetAppPath(folder_.Path());
    EXPECT_EQ(FindAssignmentTool(), tool_);
}

// The Bluetooth connector's place and settings file.
class ConnectorPlaceTest : public ::testing::Test {
protected:
    void SetUp() override { kq::test::RemoveConnector(); }
    void TearDown() override { kq::test::RemoveConnector(); }
};

TEST_F(ConnectorPlaceTest, FoundOnlyWhenInstalledAndItsPortReadFromItsSettings) {
    EXPECT_EQ(FindBluetoothConnector(), L"");
    const std::wstring installed = kq::test::InstallConnector();
    ASSERT_FALSE(installed.empty());
    EXPECT_EQ(FindBluetoothConnector(), installed);
    EXPECT_NE(installed.find(L"Program Files (x86)\\ZYMET\\KQ Bluetooth Connector\\"),
              std::wstring::npos);

    const std::wstring settings = BluetoothConnectorSettingsFile();
    EXPECT_EQ(settings, Folder(CSIDL_COMMON_APPDATA) + L"\\ZYMET\\KQBTConnector\\KQBTSetting.ini");
    EXPECT_EQ(ReadVirtualComPort(settings), L"");
    fs::create_directories(fs::path(settings).parent_path());
    ::WritePrivateProfileStringW(L"Setting", L"VirtualComPort", L"COM7", settings.c_str());
    EXPECT_EQ(ReadVirtualComPort(settings), L"COM7");
}

TEST_F(ConnectorPlaceTest, TheConnectorStandInBringsABluetoothPortUpAndNamesIt) {
    kq::test::DevicePrefix prefix;
    kq::test::VirtualPrinterOptions options;
    options.tcp = false;
    options.extraPorts = {prefix.Device("BT1")};
    kq::test::VirtualPrinter printer(options);
    ASSERT_TRUE(printer.Start()) << printer.error();
    const std::wstring connector = kq::test::InstallConnector();
    kq::test::WriteConnectorSettings(printer, L"R80");

    EXPECT_EQ(kq::test::RunProgram(connector, L""), 0u);
    EXPECT_EQ(ReadVirtualComPort(BluetoothConnectorSettingsFile()), L"BT2"); // BT1 is taken
    kq::test::PrinterClient client;
    EXPECT_TRUE(client.OpenPipe(prefix.PipePath(L"BT2"))) << "the printer serves the new port";
    client.Close();

    // A printer that cannot be reached: no port, the settings stay as they were.
    kq::test::WriteConnectorSettings(printer, L"NoSuchPrinter");
    EXPECT_EQ(kq::test::RunProgram(connector, L""), 1u);
    EXPECT_EQ(ReadVirtualComPort(BluetoothConnectorSettingsFile()), L"BT2");
}

TEST(AssignmentToolStandIn, LogsItsCommandLineStaysAWhileAndEnds) {
    kqtest::TempFolder folder{L"zymca"};
    const std::wstring log = folder.File(L"zymca.log");
    ::SetEnvironmentVariableW(L"ZYMCA_LOG", log.c_str());
    ::SetEnvironmentVariableW(L"ZYMCA_RUN_MS", L"300");
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(kq::test::RunProgram(kq::test::BinFile(L"ZymCa.exe"), L"/assign COM9"), 0u);
    EXPECT_GE(::GetTickCount64() - start, 290u);
    std::ifstream in(fs::path(log), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("start ["), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("/assign COM9]"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\r\nend\r\n"), std::string::npos) << text.str();
    ::SetEnvironmentVariableW(L"ZYMCA_LOG", nullptr);
    ::SetEnvironmentVariableW(L"ZYMCA_RUN_MS", nullptr);
}

} // namespace
