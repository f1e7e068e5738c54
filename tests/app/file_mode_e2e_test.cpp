// The installed KQUtility.exe in the file modes, as another program starts
// it: a real process from a copy of the installation, its port registered
// with the installed kqport.exe against a virtual printer, driven only by
// window messages. The batch save strip's button is hidden in the file
// modes (shown in the interactive mode beside them); closing the main window
// asks to save a backup file, Yes writes it, and the installed kqbackup.exe
// restores it to the same blocks; No writes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "driven_process.h"
#include "fw/frame.h"
#include "fw/splitter.h"
#include "plugin/plugin_data_mgr.h"
#include "res/resource.h"
#include "standins/backup/backup_file.h"
#include "standins/plugins/common/screen_ids.h"
#include "standins/plugins/common/setting_values.h"
#include "tests/app/installed_copy.h"
#include "tests/plugin/data_blocks.h"
#include "vprinter/vprinter_fixture.h"

namespace fs = std::filesystem;
using namespace kq;
using kqtest::Process;
using kqtest::Start;
using kqtest::WaitExit;
using kqtest::WaitForWindow;

namespace {

constexpr DWORD kStartMs = 60000; // a loaded machine; the window usually shows in 1-3 s
constexpr DWORD kExitMs = 60000;
constexpr uint32_t kCutType = 3; // memory switch "Cut type"
constexpr uint32_t kFullCut = 2; // a value unlike the printer's default

using kq::test::Blocks;
using kq::test::BlocksOf;

// The strip's button: frame -> outer splitter -> its third row -> button.
HWND BatchSaveButton(HWND frame) {
    HWND outer = ::GetDlgItem(frame, fw::kFirstPane);
    HWND strip = outer ? ::GetDlgItem(outer, fw::SplitterWnd::PaneId(2, 0)) : nullptr;
    return strip ? ::GetDlgItem(strip, IDC_BATCH_SAVE) : nullptr;
}

Blocks BlocksOf(const backup::Content& c) {
    Blocks out;
    for (const auto& image : c.blocks) {
        PluginBlockHeader h{};
        std::memcpy(&h, image.data(), sizeof h);
        out[h.id] = image;
    }
    return out;
}

// An entry of a list screen's block image, as the screen keeps it.
std::optional<screens::SettingEntry> EntryOf(const std::vector<uint8_t>& image, uint32_t key) {
    screens::SettingBlockImage block{};
    if (image.size() != sizeof block) return std::nullopt;
    std::memcpy(&block, image.data(), sizeof block);
    for (uint32_t i = 0; i < block.count && i < screens::kMaxSettingEntries; ++i)
        if (block.entries[i].key == key) return block.entries[i];
    return std::nullopt;
}

std::optional<backup::Content> ReadBackup(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    backup::Content c;
    if (backup::Decode(bytes.data(), bytes.size(), c) != backup::ReadResult::Ok)
        return std::nullopt;
    return c;
}

class FileModes : public testing::Test {
protected:
    fs::path App() const { return install_.App(); }
    fs::path File(const wchar_t* name) const { return install_.Root() / name; }

    // A virtual printer KQ-R80 on a pipe, registered as ZSDPRT001 by the installed port tool.
    // It reports the model's type name, so the read at connect takes it for this model
    // (another type name shows "not a model of this utility" before the main window).
    void StartPrinter() {
        kq::test::VirtualPrinterOptions options;
        options.tcp = false;
        options.typeName = "KQ-R80";
        printer_.emplace(options);
        ASSERT_TRUE(printer_->Start()) << printer_->error();
        const std::wstring device = Utf8ToWide(printer_->pipeDevice()) + L"/ZSDPRT001";
        Process tool =
            Start(App() / L"kqport.exe", L"add USB ZSDPRT001 KQ-R80 " + device, CREATE_NO_WINDOW);
        ASSERT_TRUE(tool.handle);
        ASSERT_EQ(WaitExit(tool, 30000), 0u) << "kqport could not register the port";
    }

    // Starts the utility, checks the strip's button, closes the main window
    // and answers the backup question (if one comes). The exit code.
    std::optional<DWORD> RunAndClose(const std::wstring& args, bool buttonShown,
                                     std::optional<int> answer) {
        Process app = Start(App() / L"KQUtility.exe", L"/bM " + args);
        EXPECT_TRUE(app.handle);
        if (!app.handle) return std::nullopt;
        HWND frame = WaitForWindow(app, L"fw.Frame", 0, kStartMs);
        EXPECT_TRUE(frame) << "no main window";
        if (!frame) return WaitExit(app, 0);
        HWND button = BatchSaveButton(frame);
        EXPECT_TRUE(button) << "the batch save strip has no button";
        if (button) {
            EXPECT_EQ(::IsWindowVisible(button) != FALSE, buttonShown);
        }

        ::PostMessageW(frame, WM_CLOSE, 0, 0);
        if (answer) {
            HWND box = WaitForWindow(app, L"#32770", IDYES, kStartMs);
            EXPECT_TRUE(box) << "no question about the backup file";
            EXPECT_FALSE(::IsWindowVisible(frame)) << "the main window hides before it asks";
            if (box) kqtest::Click(box, *answer);
        }
        return WaitExit(app, kExitMs);
    }

    // The installed restore tool into a work folder of the test's own; the
    // blocks the next start would load for `printer` on `port`.
    Blocks RestoreWithTheTool(const fs::path& file, const std::wstring& printer,
                              const std::wstring& port) {
        const fs::path work = File(L"restored");
        Process tool =
            Start(App() / L"kqbackup.exe",
                  L"restore \"" + file.wstring() + L"\" --work \"" + work.wstring() + L"\"",
                  CREATE_NO_WINDOW);
        EXPECT_EQ(WaitExit(tool, 60000), 0u) << "kqbackup restore";
        CPluginDataMgr next;
        next.LoadPrinterRegistry(work.wstring(), work.wstring());
        const std::wstring setting = next.GetSettingFile(printer, port);
        EXPECT_FALSE(setting.empty()) << "the restored printer is registered";
        if (!setting.empty()) next.LoadFromFile(setting);
        return BlocksOf(next);
    }

    test::InstalledCopy install_{L"filemodes"};
    std::optional<kq::test::VirtualPrinter> printer_;
};

// Start mode 6 against the printer: the screens read it, Yes exports a file
// holding what the printer holds, and that file restores to the same blocks.
// The interactive start beside it shows the button and asks nothing.
TEST_F(FileModes, FileModeClosedWithYesWritesABackupThatRestoresToTheSameBlocks) {
    StartPrinter();
    ASSERT_EQ(printer_->Control("msw " + std::to_string(kCutType) + " " + std::to_string(kFullCut)),
              "ok " + std::to_string(kFullCut));
    EXPECT_EQ(RunAndClose(L"/pZSDPRT001", true, std::nullopt), 1u) << "interactive mode";

    const fs::path target = File(L"front desk.bak");
    const std::wstring args = L"/pZSDPRT001 \"/mF" + target.wstring() + L"\" /nMFront \"/nM desk\"";
    EXPECT_EQ(RunAndClose(args, false, IDYES), 1u);
    ASSERT_TRUE(fs::exists(target)) << "no backup file";
    EXPECT_FALSE(fs::exists(target.wstring() + L".part"));
    EXPECT_FALSE(fs::exists(target.wstring() + L".new"));
    const auto content = ReadBackup(target);
    ASSERT_TRUE(content) << "not a complete backup file";
    EXPECT_EQ(content->startMode, 6);
    EXPECT_FALSE(content->certificate);
    EXPECT_EQ(content->model, "KQ-R80");
    EXPECT_EQ(content->printer, "KQ-R80");
    EXPECT_EQ(content->port, "ZSDPRT001");
    EXPECT_EQ(content->deviceName, "Front desk") << "value 700 from both /nM switches";
    const Blocks exported = BlocksOf(*content);
    ASSERT_TRUE(exported.count(screens::kMemorySwitchBlock));
    ASSERT_TRUE(exported.count(screens::kCustomizeBlock));
    const auto cut = EntryOf(exported.at(screens::kMemorySwitchBlock), kCutType);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->flags & screens::kEntryRead) << "read from the printer at start";
    EXPECT_EQ(cut->printerValue, kFullCut);
    EXPECT_EQ(cut->value, kFullCut);

    EXPECT_EQ(RestoreWithTheTool(target, L"KQ-R80", L"ZSDPRT001"), exported);
}

// No to the question still closes the application and writes nothing.
TEST_F(FileModes, FileModeClosedWithNoWritesNothing) {
    StartPrinter();
    const fs::path target = File(L"no.bak");
    EXPECT_EQ(RunAndClose(L"/pZSDPRT001 \"/mF" + target.wstring() + L"\"", false, IDNO), 1u);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target.wstring() + L".part"));
}

// Start mode 7 opens no printer: the file carries the offline marker and the
// name from value 700, and restores to the same blocks under that name.
TEST_F(FileModes, OfflineFileModeClosedWithYesWritesAMarkedBackupThatRestores) {
    const fs::path target = File(L"offline.bak");
    EXPECT_EQ(RunAndClose(L"\"/mFCERT" + target.wstring() + L"\" /nMCounter", false, IDYES), 1u);
    ASSERT_TRUE(fs::exists(target)) << "no backup file";
    EXPECT_FALSE(fs::exists(target.wstring() + L".part"));
    const auto content = ReadBackup(target);
    ASSERT_TRUE(content) << "not a complete backup file";
    EXPECT_EQ(content->startMode, 7);
    EXPECT_TRUE(content->certificate) << "the offline file mode's marker";
    EXPECT_EQ(content->deviceName, "Counter");
    EXPECT_EQ(content->printer, "Counter") << "value 700 names the printer offline";
    const Blocks exported = BlocksOf(*content);
    ASSERT_FALSE(exported.empty());
    EXPECT_EQ(RestoreWithTheTool(target, L"Counter",
                                 content->port.empty() ? L"" : Utf8ToWide(content->port)),
              exported);
}

} // namespace
