// The language selection dialog on its own: list and title from the current
// language file, the current language preselected, the chosen id and name.
#include <gtest/gtest.h>

#include "base/bounded.h"
#include "lang/select_lang_dlg.h"
#include "tests/select/select_fixture.h"

namespace {

class SelectLangTest : public ::testing::Test {
protected:
    void Prepare(int current) {
        dlg.Data().langId = current;
        kq::CopyBounded(dlg.Data().langFolder, std::wstring_view(kq::test::DistFolder() + L"LANG"));
        ASSERT_EQ(dlg.LangMgr().SelectLanguage(dlg.Data().langFolder, current, 0x0409), 2);
        ASSERT_EQ(dlg.LangMgr().LoadScreen(L"SELECT_LANG_DLG"), 0);
    }
    HWND Combo() const { return dlg.Item(CSelectLangDlg::kComboId); }
    CSelectLangDlg dlg;
};

TEST_F(SelectLangTest, OffersTheFilesLanguagesAndPreselectsTheCurrentOne) {
    Prepare(0x0407);
    std::wstring title, selected;
    int count = 0;
    kq::test::WhenReady look([&] { return dlg.hwnd() != nullptr; },
                             [&] {
                                 title = dlg.GetText();
                                 count =
                                     static_cast<int>(::SendMessageW(Combo(), CB_GETCOUNT, 0, 0));
                                 selected = fw::Window::GetText(Combo());
                                 // English, as this (German) file names it.
                                 ::SendMessageW(Combo(), CB_SETCURSEL, 0, 0);
                                 ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
                             });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(title, L"Sprache wählen");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(selected, L"Deutsch");
    EXPECT_EQ(dlg.LanguageId(), 0x0409);
    EXPECT_STREQ(dlg.LanguageName(), L"0409");
    // The manager now holds the chosen language's texts.
    EXPECT_EQ(dlg.LanguageDisplayName(0x0407), L"Deutsch (German)");
}

TEST_F(SelectLangTest, ALanguageTheFileDoesNotListLeavesNoSelectionAndOkIsCancel) {
    Prepare(0x0409);
    dlg.Data().langId = 0x0411; // current language, but not in the list
    kq::CopyBounded(dlg.Data().langName, L"0411");
    LRESULT sel = 0;
    kq::test::WhenReady look([&] { return dlg.hwnd() != nullptr; },
                             [&] {
                                 sel = ::SendMessageW(Combo(), CB_GETCURSEL, 0, 0);
                                 ::SendMessageW(dlg.hwnd(), WM_COMMAND, IDOK, 0);
                             });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(sel, CB_ERR);
    EXPECT_EQ(dlg.LanguageId(), 0x0411);
    EXPECT_STREQ(dlg.LanguageName(), L"0411");
}

} // namespace
