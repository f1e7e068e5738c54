// The language manager's dialog operations on a real dialog of the shell.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "res/resource.h"
#include "fw/dialog.h"
#include "lang/lang_res_mgr.h"
#include "lang_files.h"

namespace {

// Each test writes a fresh English file with caption, combo and list-column sections for screen
// SCR. It selects that file (2 means the requested file itself was found), loads SCR and creates
// the printer-selection dialog, so the apply calls work on live controls.
struct LangControls : ::testing::Test {
    kq::test::LangFolder folder;
    CLangResMgr mgr;
    fw::Dialog dlg{IDD_PRINTER_SELECT};

    void SetUp() override {
        folder.Write(0x0409, {
                                 L"[SCR_CAP]",
                                 L"IDC_BTN_1003=Register Port",
                                 L"IDC_TXT_1018=Pick a printer",
                                 L"IDC_NONE_4242=Nowhere",
                                 L"[SCR_CMB]",
                                 L"IDC_CMB_1000=English||0x0409",
                                 L"IDC_CMB_1000=Deutsch||1031",
                                 L"IDC_CMB_1019=Into a static||5",
                                 L"[SCR_LSTCTRL]",
                                 L"IDC_LST_1020=Printer||0||||2",
                                 L"IDC_LST_1020=Port||1||150||1",
                                 L"IDC_LST_1020=Status||2||||0",
                             });
        ASSERT_EQ(2, mgr.SelectLanguage(folder.Path(), 0x0409, 0x0409));
        ASSERT_EQ(0, mgr.LoadScreen(L"SCR"));
        ASSERT_TRUE(dlg.Create(nullptr));
    }
    HWND Item(int id) const { return dlg.Item(id); }
    // CB_GETCOUNT answers through the LRESULT, narrowed here to int for comparison.
    int Count(int id) const { return static_cast<int>(SendMessageW(Item(id), CB_GETCOUNT, 0, 0)); }
};

// The key's prefix does not matter: a BTN key and a TXT key both reach their control by the
// numeric id. The key whose id has no control is skipped, and a null window must not fail.
TEST_F(LangControls, CaptionsGoToAnyControlAndMissingIdsAreIgnored) {
    mgr.ApplyCaptions(dlg.hwnd());
    mgr.ApplyCaptions(nullptr);
    EXPECT_EQ(L"Register Port", fw::Window::GetText(Item(IDC_SELECT_ADD_PORT)));
    EXPECT_EQ(L"Pick a printer", fw::Window::GetText(Item(IDC_SELECT_MESSAGE)));
}

// Item data is the parsed value part, so 1031 sits on the second item, after English.
TEST_F(LangControls, ComboItemsCarryTheirValueOnlyComboBoxesAreFilled) {
    mgr.FillComboBoxes(dlg.hwnd());
    ASSERT_EQ(2, Count(IDC_SELECT_HIDDEN_COMBO));
    EXPECT_EQ(1031, SendMessageW(Item(IDC_SELECT_HIDDEN_COMBO), CB_GETITEMDATA, 1, 0));
    // The entry for the static text adds nothing to it.
    EXPECT_NE(L"Into a static", fw::Window::GetText(Item(IDC_SELECT_HINT)));
    mgr.FillComboBoxes(dlg.hwnd()); // appended again, never emptied
    EXPECT_EQ(4, Count(IDC_SELECT_HIDDEN_COMBO));
}

// A column already at index 0 is updated in place rather than a second one added, so three columns
// result. The alignment codes are not passed through as Win32 formats: 2 yields right, 1 centre
// and 0 left.
TEST_F(LangControls, ColumnsAreUpdatedOrInserted) {
    HWND list = Item(IDC_SELECT_LIST);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.cx = 77;
    c.fmt = LVCFMT_LEFT;
    c.pszText = const_cast<wchar_t*>(L"old");
    // The pre-existing column has width 77, which lets the check see that width -1 leaves a width
    // untouched.
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&c));
    mgr.ApplyListColumns(dlg.hwnd());
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(3, SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    struct Want {
        int col;
        const wchar_t* text;
        int width;
        int fmt;
    } wants[] = {
        {0, L"Printer", 77, LVCFMT_RIGHT}, // width -1 kept the existing width
        {1, L"Port", 150, LVCFMT_CENTER},
        {2, L"Status", -1, LVCFMT_LEFT},
    };
    for (const Want& w : wants) {
        wchar_t text[64] = {};
        LVCOLUMNW got{};
        got.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        got.pszText = text;
        got.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(w.col),
                                 reinterpret_cast<LPARAM>(&got)));
        EXPECT_STREQ(w.text, text);
        // Column 2 is newly inserted with width -1, so its width is not checked.
        if (w.width != -1) {
            EXPECT_EQ(w.width, got.cx);
        }
        EXPECT_EQ(w.fmt, got.fmt & LVCFMT_JUSTIFYMASK);
    }
}

// GetComboItemText finds an item by its value, so 1031 gives Deutsch and an unknown value gives
// empty text.
TEST_F(LangControls, ComboLookUps) {
    EXPECT_EQ(L"Deutsch", mgr.GetComboItemText(1000, 1031));
    EXPECT_EQ(L"", mgr.GetComboItemText(1000, 7));
    struct Case {
        int n;
        const wchar_t* text;
    } cases[] = {{0, L""}, {1, L"English"}, {2, L"Deutsch"}, {3, L""}, {-1, L""}};
    for (auto c : cases)
        EXPECT_EQ(c.text, mgr.GetComboItemTextAt(1000, c.n)) << c.n;
}

} // namespace
