// The installer as an administrator uses it, in a Wine prefix of its own that
// nothing else has touched: a silent install of build/win/installer/KQUtility.msi,
// the installed utility started in every start mode with the command line its
// caller gives (the Start menu entry for the operator) against a virtual
// printer run from the installation, each checked by the window or result it
// gives and closed, then the silent uninstall through the entry registered in
// Add/Remove Programs, after which only the work folder and the registered
// ports may remain.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/folders.h"
#include "base/registry.h"
#include "base/text.h"
#include "driven_process.h"
#include "fw/frame.h"
#include "fw/splitter.h"
#include "ports/tool_paths.h"
#include "res/resource.h"
#include "app/temp_folder.h"
#include "select/registry_test.h"
#include "system_snapshot.h"
#include "vprinter/vprinter_fixture.h"

namespace fs = std::filesystem;
using namespace kqtest;

namespace {

constexpr DWORD kWindowMs = 60000; // a loaded machine; windows usually show in 1-3 s
constexpr DWORD kExitMs = 60000;
constexpr DWORD kMsiMs = 300000;
constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kPortsKey = L"SOFTWARE\\KQUtility\\KQComm\\Ports"; // the library's default
constexpr const wchar_t* kService = L"ZYMET_Port_Communication_Service";
constexpr const wchar_t* kDriver = L"KQ Receipt Printer Driver"; // AppInfo.ini [Driver] Name
constexpr const wchar_t* kQueue = L"KQ Receipt Queue";
const std::wstring kInstallerKey = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer";

fs::path SysFolder(int csidl) {
    return kq::ShellFolder(csidl);
}
fs::path InstallDir() {
    return SysFolder(CSIDL_PROGRAM_FILES) / L"ZYMET" / L"KQUtility";
}
// The build folder as a Windows path (msiexec runs in another folder).
fs::path BuildDir() {
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW(_wgetenv(L"KQ_BUILD_DIR"), MAX_PATH, full, nullptr);
    return full;
}
fs::path WorkFolder() {
    return SysFolder(CSIDL_COMMON_APPDATA) / L"ZYMET" / L"KQUTL";
}

DWORD Msiexec(const std::wstring& args) {
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    Process p = Start(fs::path(system) / L"msiexec.exe", args, CREATE_NO_WINDOW);
    return WaitExit(p, kMsiMs).value_or(9999);
}

struct ArpEntry {
    std::wstring version;
    std::wstring uninstall;
};

// The Add/Remove Programs entry named KQUtility.
std::optional<ArpEntry> FindArpEntry() {
    kq::RegKey root;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, root.put()) !=
        ERROR_SUCCESS)
        return std::nullopt;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD size = 256;
        if (::RegEnumKeyExW(root.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return std::nullopt;
        kq::RegKey entry;
        if (::RegOpenKeyExW(root.get(), name, 0, KEY_READ, entry.put()) != ERROR_SUCCESS) continue;
        if (kq::ReadRegText(entry.get(), L"DisplayName").value_or(L"") != L"KQUtility") continue;
        return ArpEntry{kq::ReadRegText(entry.get(), L"DisplayVersion").value_or(L""),
                        kq::ReadRegText(entry.get(), L"UninstallString", 1024).value_or(L"")};
    }
}

// The product version of a file's version resource, "a.b.c.d".
std::wstring ProductVersionOf(const fs::path& file) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<char> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (size == 0 || !::GetFileVersionInfoW(file.c_str(), 0, size, data.data()) ||
        !::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length))
        return L"";
    return std::to_wstring(HIWORD(info->dwProductVersionMS)) + L"." +
           std::to_wstring(LOWORD(info->dwProductVersionMS)) + L"." +
           std::to_wstring(HIWORD(info->dwProductVersionLS)) + L"." +
           std::to_wstring(LOWORD(info->dwProductVersionLS));
}

bool Contains(const fs::path& file, const std::string& text) {
    std::ifstream f(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(f), {}};
    return bytes.find(text) != std::string::npos;
}

bool HasService(const wchar_t* name) {
    SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = scm ? ::OpenServiceW(scm, name, SERVICE_QUERY_STATUS) : nullptr;
    if (service) ::CloseServiceHandle(service);
    if (scm) ::CloseServiceHandle(scm);
    return service != nullptr;
}

bool HasKey(const std::wstring& path) {
    kq::RegKey key;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) ==
           ERROR_SUCCESS;
}

// The Start menu entry: where Windows puts a per-machine shortcut, or where
// Wine's installer does (the user's menu).
fs::path StartMenuEntry() {
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        const fs::path link = SysFolder(csidl) / L"KQUtility.lnk";
        if (fs::exists(link)) return link;
    }
    return {};
}

Names Snapshot() {
    Names names;
    for (int csidl :
         {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_COMMON_APPDATA, CSIDL_PROGRAMS})
        AddTree(SysFolder(csidl), names);
    // The user's application data but the system's own folder, whose user
    // folders Wine links to the machine user's home.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(SysFolder(CSIDL_APPDATA), ec))
        if (_wcsicmp(e.path().filename().c_str(), L"Microsoft") != 0) {
            names.insert(e.path().wstring());
            AddTree(e.path(), names);
        }
    AddKeys(L"SOFTWARE", names);
    AddKeys(L"SYSTEM\\CurrentControlSet\\Services", names);
    return names;
}

LRESULT SendTo(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(w, msg, wp, lp, SMTO_NORMAL, 10000, &result);
    return static_cast<LRESULT>(result);
}

// The menu tree's entries in the order shown (depth first), read out of the process.
std::vector<std::wstring> MenuTexts(const Process& app, HWND frame) {
    HWND outer = ::GetDlgItem(frame, fw::kFirstPane);
    HWND inner = outer ? ::GetDlgItem(outer, fw::SplitterWnd::PaneId(1, 0)) : nullptr;
    HWND tree = inner ? ::GetDlgItem(inner, fw::SplitterWnd::PaneId(0, 0)) : nullptr;
    std::vector<std::wstring> texts;
    RemoteBuffer buffer(app.handle.get(), sizeof(TVITEMW) + 520);
    if (!tree || !buffer) return texts;
    std::vector<LPARAM> pending{SendTo(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)};
    while (!pending.empty() && texts.size() < 64) {
        const LPARAM item = pending.back();
        pending.pop_back();
        if (!item) continue;
        TVITEMW it{};
        it.mask = TVIF_TEXT;
        it.hItem = reinterpret_cast<HTREEITEM>(item);
        it.pszText = reinterpret_cast<wchar_t*>(buffer.at() + sizeof it);
        it.cchTextMax = 260;
        wchar_t text[260] = {};
        if (!buffer.Write(0, &it, sizeof it) ||
            !SendTo(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(buffer.at())) ||
            !buffer.Read(sizeof it, text, sizeof text - sizeof(wchar_t)))
            break;
        texts.emplace_back(text);
        pending.push_back(SendTo(tree, TVM_GETNEXTITEM, TVGN_NEXT, item));
        pending.push_back(SendTo(tree, TVM_GETNEXTITEM, TVGN_CHILD, item));
    }
    return texts;
}

// Selects the printer selection dialog's row whose column `column` reads
// `text`, and presses OK. False when no row does.
bool ChoosePrinter(const Process& app, HWND dialog, int column, const std::wstring& text) {
    HWND list = ::GetDlgItem(dialog, IDC_SELECT_LIST);
    RemoteBuffer buffer(app.handle.get(), sizeof(LVITEMW) + 520);
    if (!list || !buffer) return false;
    const int rows = static_cast<int>(SendTo(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        LVITEMW it{};
        it.iSubItem = column;
        it.pszText = reinterpret_cast<wchar_t*>(buffer.at() + sizeof it);
        it.cchTextMax = 260;
        wchar_t cell[260] = {};
        buffer.Write(0, &it, sizeof it);
        SendTo(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(buffer.at()));
        buffer.Read(sizeof it, cell, sizeof cell - sizeof(wchar_t));
        if (text != cell) continue;
        LVITEMW state{};
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        buffer.Write(0, &state, sizeof state);
        SendTo(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(buffer.at()));
        Click(dialog, IDOK);
        return true;
    }
    return false;
}

// The menu definitions as installed (data/menus): the interactive one, the one
// with the maintenance first (modes 1 and 110), and the settings only (5, 6, 7).
const std::vector<std::wstring> kInteractiveMenu = {
    L"Information",      L"Printer Information", L"Printer Settings", L"Memory Switches",
    L"Customize Values", L"Maintenance",         L"Printer Test"};
const std::vector<std::wstring> kLogoMenu = {
    L"Maintenance",      L"Printer Test", L"Printer Settings",   L"Memory Switches",
    L"Customize Values", L"Information",  L"Printer Information"};
const std::vector<std::wstring> kSettingsMenu = {L"Printer Settings", L"Memory Switches",
                                                 L"Customize Values"};

struct Choice {
    int column;
    std::wstring text;
};

// One start of the installed utility: the printer selection dialog when the
// mode shows it, the main window and its menu, closing it (answering the
// backup question when one comes); the exit code.
std::optional<DWORD> RunUtility(Process app, const std::optional<Choice>& choose,
                                const std::vector<std::wstring>& menu,
                                std::optional<int> answer = std::nullopt) {
    EXPECT_TRUE(app.handle) << "not started";
    if (!app.handle) return std::nullopt;
    if (choose) {
        HWND dialog = WaitForWindow(app, L"#32770", IDC_SELECT_LIST, kWindowMs);
        EXPECT_TRUE(dialog) << "no printer selection dialog";
        if (!dialog) return WaitExit(app, 0);
        EXPECT_TRUE(ChoosePrinter(app, dialog, choose->column, choose->text))
            << "no row " << kq::WideToUtf8(choose->text);
    }
    HWND frame = WaitForWindow(app, L"fw.Frame", 0, kWindowMs);
    EXPECT_TRUE(frame) << "no main window";
    if (!frame) return WaitExit(app, 0);
    EXPECT_EQ(MenuTexts(app, frame), menu);
    ::PostMessageW(frame, WM_CLOSE, 0, 0);
    if (answer) {
        HWND box = WaitForWindow(app, L"#32770", IDYES, kWindowMs);
        EXPECT_TRUE(box) << "no question about the backup file";
        if (box) Click(box, *answer);
    }
    return WaitExit(app, kExitMs);
}

Process StartInstalled(const std::wstring& args) {
    return Start(InstallDir() / L"KQUtility.exe", args);
}

// The operator's start: what the Start menu entry starts (its target, its
// arguments, in its working folder).
Process StartFromStartMenu(const fs::path& link) {
    Process p;
    Microsoft::WRL::ComPtr<IShellLinkW> shortcut;
    Microsoft::WRL::ComPtr<IPersistFile> file;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&shortcut))) ||
        FAILED(shortcut.As(&file)) || FAILED(file->Load(link.c_str(), STGM_READ)))
        return p;
    wchar_t target[MAX_PATH] = {}, args[1024] = {}, folder[MAX_PATH] = {};
    shortcut->GetPath(target, MAX_PATH, nullptr, 0);
    shortcut->GetArguments(args, 1024);
    shortcut->GetWorkingDirectory(folder, MAX_PATH);
    std::wstring start = folder;
    if (!start.empty() && start.back() == L'\\') start.pop_back();
    EXPECT_EQ(_wcsicmp(start.c_str(), InstallDir().c_str()), 0)
        << "the entry starts in " << kq::WideToUtf8(folder);
    return Start(target, args);
}

} // namespace

TEST(Installer, SilentInstallEveryStartModeSilentUninstall) {
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    TempFolder temp(L"installer");
    const fs::path msi = BuildDir() / L"installer" / L"KQUtility.msi";
    ASSERT_TRUE(fs::exists(msi)) << msi;
    const Names before = Snapshot();

    // Install, as an administrator deploys it.
    ASSERT_EQ(
        Msiexec(L"/i \"" + msi.wstring() + L"\" /qn /l*v \"" + temp.File(L"install.log") + L"\""),
        0u);
    const fs::path exe = InstallDir() / L"KQUtility.exe";
    for (const wchar_t* f :
         {L"KQUtility.exe", L"KQNetCfg.dll", L"kqvprinter.exe", L"kqfleet.exe", L"kqbackup.exe",
          L"AppInfo.ini", L"SETTING.INI", L"ModelInfo_KQ-R80.json", L"LANG\\0409.DAT",
          L"KQComm.dll", L"DeviceInfoEngine.dll", L"PrtInfMgrDLL.dll", L"KQUBackupRestore.dll",
          L"kqport.exe", L"KQMemSwitch.dll", L"MENUITEM.DAT"})
        EXPECT_TRUE(fs::exists(InstallDir() / f)) << kq::WideToUtf8(f);
    const fs::path zymet = SysFolder(CSIDL_PROGRAM_FILES) / L"ZYMET";
    EXPECT_TRUE(fs::exists(zymet / L"portcommunicationservice" / L"PortConfig.DLL"));
    EXPECT_TRUE(fs::exists(zymet / L"KQCOMUSB" / L"ZymetPA.exe"));
    EXPECT_TRUE(fs::exists(SysFolder(CSIDL_PROGRAM_FILESX86) / L"ZYMET" /
                           L"KQ Bluetooth Connector" / L"KQBluetoothConnector.exe"));
    EXPECT_TRUE(fs::equivalent(kq::ports::FindAssignmentTool({}),
                               zymet / L"KQ Virtual Port Driver" / L"ZymCa.exe"))
        << "App Paths names the port assignment tool";
    EXPECT_TRUE(HasService(kService));

    // Registered with the version of the version resource; stripped (against
    // the linked file in bin), the debug information kept in the build output
    // beside the stripped copy.
    const auto arp = FindArpEntry();
    ASSERT_TRUE(arp) << "no Add/Remove Programs entry";
    EXPECT_FALSE(arp->version.empty());
    EXPECT_EQ(arp->version, ProductVersionOf(exe));
    EXPECT_LT(fs::file_size(exe) * 4, fs::file_size(BuildDir() / L"bin" / L"KQUtility.exe"));
    EXPECT_TRUE(Contains(exe, "KQUtility.exe.debug")) << "no debug link";
    EXPECT_TRUE(
        fs::exists(BuildDir() / L"installer" / L"files" / L"INSTALLDIR" / L"KQUtility.exe.debug"));
    const fs::path link = StartMenuEntry();
    ASSERT_FALSE(link.empty()) << "no Start menu entry";
    EXPECT_TRUE(fs::equivalent(kq::ports::ResolveShortcut(link), exe));

    {
        // The installed virtual printer on a pipe and TCP; its pipe port
        // registered by the installed port tool, as a site registers a printer.
        kq::test::VirtualPrinterOptions options;
        options.programFolder = InstallDir().wstring();
        options.typeName = "KQ-R80"; // a KQ-R80 to the read at connect, no "other model" box
        kq::test::VirtualPrinter printer(options);
        ASSERT_TRUE(printer.Start()) << printer.error();
        Process tool = Start(InstallDir() / L"kqport.exe",
                             L"add USB ZSDPRT001 KQ-R80 " + kq::Utf8ToWide(printer.pipeDevice()) +
                                 L"/ZSDPRT001",
                             CREATE_NO_WINDOW);
        ASSERT_EQ(WaitExit(tool, 30000), 0u) << "kqport could not register the port";
        const Choice port{2, L"ZSDPRT001"}; // the port name column

        // 0: the operator starts it from the Start menu and picks the printer;
        // its settings are saved in the work folder at exit.
        EXPECT_EQ(RunUtility(StartFromStartMenu(link), port, kInteractiveMenu), 1u) << "mode 0";
        EXPECT_TRUE(fs::exists(WorkFolder() / L"PrinterSetting.INI")) << "mode 0 saves";
        // 1 and 2: a program names the port.
        EXPECT_EQ(RunUtility(StartInstalled(L"/pZSDPRT001 /mL"), {}, kLogoMenu), 1u) << "mode 1";
        EXPECT_EQ(RunUtility(StartInstalled(L"/pZSDPRT001 /mS"), {}, kInteractiveMenu), 1u)
            << "mode 2";
        // 3: the network printer's address, opened directly.
        EXPECT_EQ(RunUtility(StartInstalled(L"/mR /r" + kq::Utf8ToWide(printer.tcpDevice())), {},
                             kInteractiveMenu),
                  1u)
            << "mode 3";
        // 5: a printer settings file; the exit code reports the outcome.
        const std::wstring settings = temp.File(L"printer settings.ini");
        WriteUtf16File(settings, L"[PrinterInfo]\r\nPrinterName=KQ-R80\r\nDeviceID=2.1.30\r\n"
                                 L"[DeviceSpec]\r\nPaperWidth=576\r\n");
        EXPECT_EQ(
            RunUtility(StartInstalled(L"\"/mC" + settings + L"\" /pZSDPRT001"), {}, kSettingsMenu),
            0u)
            << "mode 5";
        Process refused = StartInstalled(L"\"/mC" + settings + L"\" /pCOM1");
        HWND box = WaitForWindow(refused, L"#32770", IDOK, kWindowMs);
        EXPECT_TRUE(box) << "mode 5 with a port that is not the printer's: no message";
        if (box) Click(box, IDOK);
        EXPECT_EQ(WaitExit(refused, kExitMs), 5u) << "mode 5 refused";
        // 6 and 7: the settings end in a backup file the caller named.
        const std::wstring file6 = temp.File(L"front desk.bak");
        EXPECT_EQ(RunUtility(StartInstalled(L"/pZSDPRT001 \"/mF" + file6 + L"\""), {},
                             kSettingsMenu, IDYES),
                  1u)
            << "mode 6";
        EXPECT_TRUE(fs::exists(file6)) << "mode 6 writes the backup file";
        const std::wstring file7 = temp.File(L"offline.bak");
        EXPECT_EQ(RunUtility(StartInstalled(L"\"/mFCERT" + file7 + L"\" /nMCounter"), {},
                             kSettingsMenu, IDYES),
                  1u)
            << "mode 7";
        EXPECT_TRUE(fs::exists(file7)) << "mode 7 writes the backup file";
        // 100 and 110: the driver's pages name its queue. The driver mode
        // lists the driver's queues; the logo mode, like the others, the ports.
        kq::test::PrinterQueueKey queue(kQueue, L"ZSDPRT001", std::wstring(kDriver) + L" Receipt5");
        ASSERT_TRUE(queue.ok());
        const Choice queueRow{0, kQueue};
        const std::wstring q = L" \"/q" + std::wstring(kQueue) + L"\"";
        EXPECT_EQ(RunUtility(StartInstalled(L"/mQDR5" + q), queueRow, kInteractiveMenu), 1u)
            << "mode 100";
        EXPECT_EQ(RunUtility(StartInstalled(L"/mQDR5_LOGO" + q), port, kLogoMenu), 1u)
            << "mode 110";
    }

    // Uninstall through the registered entry, silently.
    const size_t at = arp->uninstall.find(L"/X");
    ASSERT_NE(at, std::wstring::npos) << kq::WideToUtf8(arp->uninstall);
    ASSERT_EQ(
        Msiexec(arp->uninstall.substr(at) + L" /qn /l*v \"" + temp.File(L"uninstall.log") + L"\""),
        0u);
    EXPECT_FALSE(fs::exists(InstallDir()));
    EXPECT_FALSE(fs::exists(link));
    EXPECT_FALSE(FindArpEntry());
    EXPECT_FALSE(HasService(kService));
    EXPECT_TRUE(fs::exists(WorkFolder() / L"PrinterSetting.INI")) << "the work folder is kept";
    EXPECT_TRUE(HasKey(std::wstring(kPortsKey) + L"\\USB_ZSDPRT001"))
        << "the ports stay registered";

    const auto left = Leftovers(
        before, Snapshot(),
        {WorkFolder().wstring(), (SysFolder(CSIDL_APPDATA) / L"ZYMET" / L"KQUTL").wstring(),
         L"HKLM\\" + std::wstring(kPortsKey),
         // The command emulator's settings folder, which the utility makes for
         // that product when it is missing; another product's, so it stays.
         (SysFolder(CSIDL_COMMON_APPDATA) / L"ZYMET" / L"KQCommandEmulator").wstring()},
        {(SysFolder(CSIDL_COMMON_APPDATA) / L"ZYMET").wstring(),
         (SysFolder(CSIDL_APPDATA) / L"ZYMET").wstring(), L"HKLM\\SOFTWARE\\KQUtility",
         L"HKLM\\SOFTWARE\\KQUtility\\KQComm",
         // Windows Installer's own containers, on every Windows; Wine makes
         // them at its first install and leaves them empty.
         L"HKLM\\SOFTWARE\\Classes\\Installer", L"HKLM\\SOFTWARE\\Classes\\Installer\\Features",
         L"HKLM\\SOFTWARE\\Classes\\Installer\\Products",
         L"HKLM\\SOFTWARE\\Classes\\Installer\\UpgradeCodes", kInstallerKey + L"\\UpgradeCodes",
         kInstallerKey + L"\\UserData", kInstallerKey + L"\\UserData\\S-1-5-18",
         kInstallerKey + L"\\UserData\\S-1-5-18\\Components",
         kInstallerKey + L"\\UserData\\S-1-5-18\\Products"});
    for (const auto& name : left)
        ADD_FAILURE() << "left behind: " << kq::WideToUtf8(name);

    // A site with the maker's modules installs the utility alone, and an
    // uninstall asked to may take the work folder along.
    ASSERT_EQ(Msiexec(L"/i \"" + msi.wstring() + L"\" /qn ADDLOCAL=Utility"), 0u);
    EXPECT_TRUE(fs::exists(exe));
    EXPECT_TRUE(fs::exists(InstallDir() / L"KQNetCfg.dll"));
    for (const wchar_t* f : {L"KQComm.dll", L"DeviceInfoEngine.dll", L"kqport.exe",
                             L"KQMemSwitch.dll", L"MENUITEM.DAT"})
        EXPECT_FALSE(fs::exists(InstallDir() / f)) << kq::WideToUtf8(f);
    EXPECT_FALSE(fs::exists(zymet / L"KQCOMUSB"));
    EXPECT_FALSE(HasService(kService));
    const auto again = FindArpEntry();
    ASSERT_TRUE(again);
    ASSERT_EQ(
        Msiexec(again->uninstall.substr(again->uninstall.find(L"/X")) + L" /qn REMOVEWORKFOLDER=1"),
        0u);
    EXPECT_FALSE(fs::exists(WorkFolder()));
    EXPECT_FALSE(fs::exists(InstallDir()));
    EXPECT_TRUE(HasKey(std::wstring(kPortsKey) + L"\\USB_ZSDPRT001"))
        << "the ports stay registered";
}
