// The installed setting screens without a printer (the offline file mode):
// their blocks round-trip through the setting file with the operator's
// changes, the entry points answer as the shell expects, and the memory
// switch module writes the backup export's source file.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/bounded.h"
#include "screen_test.h"
#include "standins/plugins/common/screen_ids.h"
#include "standins/plugins/common/setting_list_ids.h"
#include "standins/plugins/printertest/printer_test_ids.h"

using namespace kq;
using namespace kq::screens;
using kq::test::ChooseComboText;
using kq::test::ChooseRow;
using kq::test::FindRow;
using kq::test::ItemText;
using kq::test::ListText;
using kq::test::PluginModule;

namespace {

// The offline file mode, no virtual printer.
kq::test::ScreenHostOptions Offline(const wchar_t* model = L"KQ-R80") {
    kq::test::ScreenHostOptions options;
    options.online = false;
    options.model = model;
    return options;
}

class ScreensOffline : public kq::test::ScreenTest {
protected:
    ScreensOffline() : ScreenTest(Offline()) {}
};

// The test spans two host sessions over one setting file. The first opens three modules, changes
// one value on each as the operator would, and saves. The second puts in a new data manager, loads
// that file before any module opens, and checks that each module takes its values from the file
// rather than from its defaults.
TEST_F(ScreensOffline, BlocksRoundTripThroughTheSettingFileWithTheOperatorsChanges) {
    PluginModule* msw = host_.Open(L"KQMemSwitch.dll");
    PluginModule* cv = host_.Open(L"KQCustomize.dll");
    PluginModule* test = host_.Open(L"KQPrinterTest.dll");
    ASSERT_TRUE(msw && cv && test);
    // Each module asks for its defaults once when it registers its block with an empty data
    // manager, so the sum is 3 here. After the reload below it is 0, because the blocks are
    // already there.
    EXPECT_EQ(msw->defaultsAsked + cv->defaultsAsked + test->defaultsAsked, 3);
    EXPECT_EQ(host_.services.data->SaveFlag(), 0) << "defaults alone are not worth a file";
    host_.MakeCurrent(msw);
    ASSERT_TRUE(Choose(msw, L"Receive error", L"Ignore"));
    host_.MakeCurrent(cv);
    ASSERT_TRUE(Choose(cv, L"Print speed", L"Level 2"));
    host_.MakeCurrent(test);
    ASSERT_TRUE(ChooseComboText(test->View(), IDC_TEST_CUTTYPE, L"Full cut"));
    EXPECT_EQ(host_.services.data->SaveFlag(), 1);

    // The file goes in the host record's temp folder, so each test run writes its own copy.
    const std::wstring file =
        std::wstring(kq::FixedText(host_.record->tempFolder)) + L"\\R80_Setting.DAT";
    // The model text passed here matches the one given to Offline(). The test only requires the
    // save to succeed.
    ASSERT_TRUE(host_.services.data->SaveToFile(file, 0x10000, 0x10000, "KQ-R80"));
    // Closing every module ends the first session, so the reopens below start over rather than
    // reuse live views.
    host_.CloseAll();

    // The next start: the file is read before the screens register their blocks.
    host_.services.data = std::make_unique<CPluginDataMgr>();
    // The record is pointed at the new manager so that the record and the services name the same
    // data, as they did in the first session.
    host_.record->pluginData = host_.services.data.get();
    ASSERT_EQ(host_.services.data->LoadFromFile(file), 0);
    // The batch's changed state is cleared before the reopen. The changed count and mask checked
    // at the end can then only come from the pending values found in the loaded file.
    host_.frame.batch->ClearChanged();
    msw = host_.Open(L"KQMemSwitch.dll");
    cv = host_.Open(L"KQCustomize.dll");
    test = host_.Open(L"KQPrinterTest.dll");
    ASSERT_TRUE(msw && cv && test);
    EXPECT_EQ(msw->defaultsAsked + cv->defaultsAsked + test->defaultsAsked, 0);
    host_.MakeCurrent(msw);
    // The leading "* " marks a value that differs from what the printer holds. With no printer it
    // stays after the round trip, just as before Apply in the online tests.
    EXPECT_EQ(Value(msw, L"Receive error"), L"* Ignore");
    // The raw entries are checked as well as the texts: memory switch entry 1 holds 8 after
    // "Ignore", and printer test entry 2 holds 0 after "Full cut".
    EXPECT_EQ(host_.Entry(kMemorySwitchBlock, 1)->value, 8u);
    host_.MakeCurrent(cv);
    EXPECT_EQ(Value(cv, L"Print speed"), L"* Level 2");
    EXPECT_EQ(host_.Entry(kPrinterTestBlock, 2)->value, 0u);
    host_.MakeCurrent(test);
    EXPECT_EQ(ItemText(test->View(), IDC_TEST_CUTTYPE), L"Full cut");
    // Changes still to be written are reported again, so closing asks about them.
    EXPECT_EQ(host_.frame.batch->changed, 1);
    // The mask joins the printer settings bit with one bit for each list module that has pending
    // values. The printer test module's choice adds no bit of its own.
    EXPECT_EQ(host_.frame.batch->mask,
              kChangedPrinterSettings | kChangedMemorySwitches | kChangedCustomizeValues);
}

// Offline, the screens must not start any printer work, and the read stays unflagged.
TEST_F(ScreensOffline, WithoutAPrinterTheScreensOfferNoPrinterWork) {
    PluginModule* msw = host_.Open(L"KQMemSwitch.dll");
    PluginModule* test = host_.Open(L"KQPrinterTest.dll");
    ASSERT_TRUE(msw && test);
    host_.MakeCurrent(msw);
    // The predicate is never true, so this WaitFor only lets time pass. A read that showing the
    // view might have posted would run in that time, before the buttons are checked.
    kq::test::WaitFor([] { return false; }, 50); // a read when shown would be posted now
    EXPECT_FALSE(::IsWindowEnabled(msw->Item(IDC_SET_READ)));
    EXPECT_FALSE(::IsWindowEnabled(msw->Item(IDC_SET_APPLY)));
    EXPECT_EQ(ItemText(msw->View(), IDC_SET_STATUS),
              L"The values have not been read from the printer yet.");
    // The read still answers 1 offline, but the entry gets no kEntryRead flag, so nothing came
    // from a printer.
    EXPECT_EQ(msw->FORMVIEWDLL_ReadPrinterSettings(), 1);
    EXPECT_FALSE(host_.Entry(kMemorySwitchBlock, 1)->flags & kEntryRead);
    EXPECT_FALSE(::IsWindowEnabled(test->Item(IDC_TEST_PAGE)));
    EXPECT_NE(ItemText(test->View(), IDC_TEST_STATUS).find(L"offline file mode"),
              std::wstring::npos);
    EXPECT_FALSE(host_.frame.log.Has("status:pause")) << "no printer operation ran";
}

TEST_F(ScreensOffline, EntryPointsAnswerAsTheShellExpects) {
    PluginModule* msw = host_.Open(L"KQMemSwitch.dll");
    ASSERT_TRUE(msw);
    // A second entry naming the same module is refused; the first stays.
    EXPECT_EQ(msw->FORMVIEWDLL_Initialize(host_.frame.hwnd(), host_.frame.frame->ContentPane(),
                                          host_.record.get()),
              -3);
    // The refused second Initialize returned -3, and the view the first one made must still be a
    // live window.
    EXPECT_TRUE(::IsWindow(msw->View()));
    // Each pair is a CallFunction code and its expected answer. Codes 6 and 36 show the split: 6
    // answers 1 while the screen exists, and -9995 once Finalize has run.
    const struct {
        int32_t code;
        int32_t answer;
    } codes[] = {{6, 1}, {35, 1}, {49, 1}, {50, 1}, {36, -9995}, {38, -9995}, {99, -9995}};
    for (const auto& c : codes)
        EXPECT_EQ(msw->FORMVIEWDLL_CallFunction(c.code, 0), c.answer) << c.code;
    // GetMenuName works as a size query. A null buffer returns -8 and puts the count needed, NUL
    // included, in needed. A buffer one short also returns -8. The exact size returns 0 and fills
    // in the name.
    int32_t needed = 0;
    EXPECT_EQ(msw->FORMVIEWDLL_GetMenuName(L"MEMSW", 5, nullptr, 0, &needed), -8);
    EXPECT_EQ(needed, 16); // "Memory Switches" and its NUL
    std::wstring name(static_cast<std::size_t>(needed), L'?');
    EXPECT_EQ(msw->FORMVIEWDLL_GetMenuName(L"MEMSW", 5, name.data(), needed - 1, &needed), -8);
    EXPECT_EQ(msw->FORMVIEWDLL_GetMenuName(L"MEMSW", 5, name.data(), needed, &needed), 0);
    EXPECT_STREQ(name.c_str(), L"Memory Switches");
    // Leaving the menu state hides the view, and CheckMenuState then reports 0.
    EXPECT_EQ(msw->FORMVIEWDLL_ChangeMenuState(kMenuStateLeave), 0);
    EXPECT_FALSE(::IsWindowVisible(msw->View()));
    EXPECT_EQ(msw->FORMVIEWDLL_CheckMenuState(), 0);
    // count starts at -1, so reading 0 afterwards proves the module wrote it, not that it was left
    // alone.
    int32_t count = -1;
    PluginInfo records[2] = {};
    EXPECT_EQ(msw->FORMVIEWDLL_GetDependPluginData(records, &count), 0);
    EXPECT_EQ(count, 0);
    PluginInfo info{};
    msw->FORMVIEWDLL_GetPluginInfo(&info);
    EXPECT_EQ(info.blockId, kMemorySwitchBlock);
    // The reported block size must equal the image type the setting values are written into.
    EXPECT_EQ(info.blockSize, static_cast<int32_t>(sizeof(SettingBlockImage)));
    msw->Finalize();
    // After Finalize the module answers without a screen.
    EXPECT_EQ(msw->FORMVIEWDLL_CallFunction(6, 0), -9995);
    EXPECT_EQ(msw->FORMVIEWDLL_GetActiveView(), nullptr);
}

// Both modules' changed values must appear in the backup source file, which only the memory switch
// module writes.
TEST_F(ScreensOffline, TheMemorySwitchModuleWritesTheBackupSource) {
    PluginModule* msw = host_.Open(L"KQMemSwitch.dll");
    PluginModule* cv = host_.Open(L"KQCustomize.dll");
    ASSERT_TRUE(msw && cv);
    host_.MakeCurrent(msw);
    ASSERT_TRUE(Choose(msw, L"Cut type", L"Full cut"));
    host_.MakeCurrent(cv);
    ASSERT_TRUE(Choose(cv, L"Paper width", L"58 mm"));
    // The buffer is filled with 'x' so that the later comparisons pass only if the module wrote a
    // whole path ending in a NUL.
    wchar_t path[kBackupSourceChars];
    std::fill(std::begin(path), std::end(path), L'x');
    EXPECT_EQ(msw->FORMVIEWDLL_CallFunction(kFnBackupSource, reinterpret_cast<intptr_t>(path)), 1);
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(path))) << path;
    EXPECT_EQ(std::wstring(path),
              std::wstring(kq::FixedText(host_.record->tempFolder)) + L"\\KQBackupSource.ini");
    // A missing section or key reads as "(none)", so an absent value fails with a visible text
    // instead of an empty one.
    auto read = [&](const wchar_t* section, const wchar_t* key) {
        wchar_t v[64] = {};
        ::GetPrivateProfileStringW(section, key, L"(none)", v, 64, path);
        return std::wstring(v);
    };
    // One file holds the model under SOURCE and each module's block under its own section.
    EXPECT_EQ(read(L"SOURCE", L"Model"), L"KQ-R80");
    EXPECT_EQ(read(L"MEMORY_SWITCH", L"3"), L"2");
    EXPECT_EQ(read(L"MEMORY_SWITCH", L"5"), L"8");
    EXPECT_EQ(read(L"CUSTOMIZE", L"3"), L"2");
    EXPECT_EQ(read(L"CUSTOMIZE", L"9"), L"30");
    // A zero argument gets kPluginNoBuffer. The customize module answers kPluginNotHandled even
    // with a buffer, because only the memory switch module handles this code.
    EXPECT_EQ(msw->FORMVIEWDLL_CallFunction(kFnBackupSource, 0), kPluginNoBuffer);
    EXPECT_EQ(cv->FORMVIEWDLL_CallFunction(kFnBackupSource, reinterpret_cast<intptr_t>(path)),
              kPluginNotHandled);
}

// The design's size in pixels follows the dialog font: a pane narrower and lower than the design
// (here by 60 pixels each way) still shows every control whole, the buttons at its right edge.
TEST_F(ScreensOffline, ScreensInAPaneSmallerThanTheirDesignKeepEveryControlInside) {
    struct Case {
        const wchar_t* module;
        RECT design; // dialog units
    };
    HWND pane = host_.frame.frame->ContentPane();
    for (const Case& c :
         {Case{L"KQMemSwitch.dll", {0, 0, IDD_SETTING_LIST_CX, IDD_SETTING_LIST_CY}},
          Case{L"KQPrinterTest.dll", {0, 0, IDD_PRINTER_TEST_CX, IDD_PRINTER_TEST_CY}}}) {
        PluginModule* m = host_.Open(c.module);
        ASSERT_TRUE(m) << c.module;
        // MapDialogRect turns the design's dialog units into pixels for the view's font, so the
        // 60-pixel shrink is measured against the real size.
        RECT design = c.design;
        ::MapDialogRect(m->View(), &design);
        // The pane's screen rectangle is mapped into its parent's coordinates, so MoveWindow keeps
        // the pane where it was and changes only its size.
        RECT placed{};
        ::GetWindowRect(pane, &placed);
        ::MapWindowPoints(nullptr, ::GetParent(pane), reinterpret_cast<POINT*>(&placed), 2);
        ::MoveWindow(pane, placed.left, placed.top, design.right - 60, design.bottom - 60, TRUE);
        RECT inside{};
        ::GetClientRect(pane, &inside);
        // This stops the case if the pane's client area is not the width that was asked for, since
        // the checks below compare against the client area.
        ASSERT_EQ(design.right - 60, inside.right) << c.module;
        int controls = 0;
        // Each child of the view is mapped into pane coordinates and must end inside the client
        // area. The count makes sure a view with few or no children cannot pass trivially.
        for (HWND w = ::GetWindow(m->View(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            RECT r{};
            ::GetWindowRect(w, &r);
            ::MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_LE(r.right, inside.right) << c.module << " control " << ::GetDlgCtrlID(w);
            EXPECT_LE(r.bottom, inside.bottom) << c.module << " control " << ::GetDlgCtrlID(w);
            ++controls;
        }
        EXPECT_GT(controls, 5) << c.module;
    }
}

// For this model, both list modules return kPluginHide from Start, while the printer test module
// starts with 0. The modules are bound and started directly, without the host's Open.
TEST(ScreensForAModelWithoutTheirGroups, TheListScreensAskToBeHidden) {
    kq::test::ScreenHost host(Offline(L"KQ-RBASE"));
    ASSERT_TRUE(host.Start()) << host.error();
    for (const wchar_t* file : {L"KQMemSwitch.dll", L"KQCustomize.dll"}) {
        PluginModule m(file);
        ASSERT_TRUE(m.Bound()) << file;
        EXPECT_EQ(m.Start(host.frame.hwnd(), host.frame.frame->ContentPane(), *host.record,
                          *host.services.data),
                  kPluginHide)
            << file;
    }
    PluginModule test(L"KQPrinterTest.dll");
    EXPECT_EQ(test.Start(host.frame.hwnd(), host.frame.frame->ContentPane(), *host.record,
                         *host.services.data),
              0);
}

} // namespace
