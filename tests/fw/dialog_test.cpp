// Dialogs: the modal loop of the framework, templates and pictures of another
// module, and keyboard navigation inside a foreign dialog hosted in a pane.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/win_handles.h"
#include "fw/app.h"
#include "fw/dialog.h"
#include "fw/frame.h"
#include "fw/gdi.h"
#include "fw/gui_util.h"
#include "fw_test_res.h"
#include "res/resource.h"

namespace {

struct Owner : fw::FrameWnd {
    bool Make() {
        RECT rc{0, 0, 400, 300};
        return Create(L"owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, &rc);
    }
};

// Looks at its owner and at the loop from inside, then ends itself.
struct Probe : fw::Dialog {
    HWND owner = nullptr;
    bool ownerEnabledInside = true;
    bool waitCursorInside = true;
    int preTranslated = 0;
    Probe() : fw::Dialog(IDD_SELECT_LANG) {}
    bool OnInitDialog() override {
        ::PostMessageW(hwnd(), WM_APP + 5, 0, 0);
        return true;
    }
    bool PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_APP + 5) ++preTranslated;
        return fw::Dialog::PreTranslateMessage(msg);
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_APP + 5) {
            ownerEnabledInside = ::IsWindowEnabled(owner) != FALSE;
            waitCursorInside = fw::WaitCursorHeld();
            EndDialog(IDOK);
            return 0;
        }
        return fw::Dialog::WindowProc(msg, wp, lp);
    }
};

TEST(ModalDialog, RunsOnTheFrameworksLoopWithItsOwnerDisabled) {
    Owner owner;
    ASSERT_TRUE(owner.Make());
    Probe dlg;
    dlg.owner = owner.hwnd();
    fw::BeginWaitCursor();
    EXPECT_EQ(IDOK, dlg.DoModal(owner.hwnd()));
    EXPECT_TRUE(fw::WaitCursorHeld()); // taken again after the dialog
    fw::EndWaitCursor();
    EXPECT_EQ(1, dlg.preTranslated); // the framework's loop offered it first
    EXPECT_FALSE(dlg.ownerEnabledInside);
    EXPECT_FALSE(dlg.waitCursorInside); // the operator works with the dialog
    EXPECT_TRUE(::IsWindowEnabled(owner.hwnd()));
    EXPECT_EQ(nullptr, dlg.hwnd());
}

TEST(ModalDialog, EscapeEndsItThroughTheDialogManager) {
    struct EscapeProbe : fw::Dialog {
        EscapeProbe() : fw::Dialog(IDD_SELECT_LANG) {}
        bool OnInitDialog() override {
            ::PostMessageW(Item(IDC_LANG_COMBO), WM_KEYDOWN, VK_ESCAPE, 0);
            return true;
        }
    } dlg;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

class OtherModule : public testing::Test {
protected:
    void SetUp() override {
        module_.reset(::LoadLibraryW(L"fw_test_res.dll"));
        ASSERT_TRUE(module_.valid());
    }
    kq::Module module_;
};

TEST_F(OtherModule, DialogAndPictureLoadFromTheGivenModule) {
    Owner owner;
    ASSERT_TRUE(owner.Make());
    fw::Dialog page(IDD_FW_TEST_PAGE);
    EXPECT_FALSE(page.Create(owner.hwnd())); // not a template of the executable
    page.SetResourceModule(module_.get());
    ASSERT_TRUE(page.Create(owner.hwnd()));
    EXPECT_NE(nullptr, page.Item(IDC_FW_TEST_SECOND));

    EXPECT_FALSE(fw::LoadPicture(IDB_FW_TEST_PICTURE).valid());
    fw::Bitmap picture = fw::LoadPicture(IDB_FW_TEST_PICTURE, module_.get());
    ASSERT_TRUE(picture.valid());
    BITMAP bm{};
    EXPECT_NE(0, ::GetObjectW(picture.get(), sizeof bm, &bm));
    EXPECT_GT(bm.bmWidth, 0);
}

// A pane that hosts dialogs of other modules, as the content pane does.
struct HostPane : fw::View {
    bool PreTranslateMessage(MSG* msg) override {
        return fw::PreTranslateForChildDialog(hwnd(), msg);
    }
};

INT_PTR CALLBACK ForeignProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(OtherModule, TabMovesTheFocusInsideAForeignDialogInAPane) {
    Owner owner;
    ASSERT_TRUE(owner.Make());
    HostPane pane;
    ASSERT_TRUE(pane.Create(owner.hwnd(), fw::kFirstPane, {0, 0, 380, 250}));
    // Created by the other module's own means: no framework object behind it.
    HWND foreign = ::CreateDialogParamW(module_.get(), MAKEINTRESOURCEW(IDD_FW_TEST_PAGE),
                                        pane.hwnd(), &ForeignProc, 0);
    ASSERT_NE(nullptr, foreign);
    EXPECT_EQ(nullptr, fw::Window::FromHandle(foreign));
    HWND first = ::GetDlgItem(foreign, IDC_FW_TEST_FIRST);
    HWND second = ::GetDlgItem(foreign, IDC_FW_TEST_SECOND);
    EXPECT_EQ(second, kqtest::FocusAfterTab(owner.hwnd(), first));
}

} // namespace

namespace {

int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The prefix the harness boots has Wine's own fonts, so captions draw their
// buttons with the Marlett glyphs (not as letters) and dialogs use Tahoma.
TEST(HarnessFonts, CaptionGlyphAndDialogFontsAreThere) {
    for (const wchar_t* face : {L"Marlett", L"Tahoma"}) {
        LOGFONTW lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
        bool found = false;
        HDC screen = ::GetDC(nullptr);
        ::EnumFontFamiliesExW(screen, &lf, &FoundFont, reinterpret_cast<LPARAM>(&found), 0);
        ::ReleaseDC(nullptr, screen);
        EXPECT_TRUE(found) << face;
    }
}

} // namespace
