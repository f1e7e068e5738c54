// The menu view in the real main frame, with the scriptable test plug-in:
// the life of the plug-ins in the host's call order, the tree it builds,
// changing screens with refusals, the lock, hover and press tracking, focus,
// routed requests, and the menu list handed to other panes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>

#include <commctrl.h>

#include <thread>

#include "base/bounded.h"
#include "plugin/plugin_data_mgr.h"
#include "plugin/scripted/scripted_host.h"
#include "recording_panes.h"
#include "views/util_expand_menu_view.h"

namespace {

// Whether a top-level window of this process has the title.
bool OwnWindowTitled(const wchar_t* title) {
    struct Query {
        const wchar_t* title;
        bool found = false;
    } q{title};
    ::EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* q = reinterpret_cast<Query*>(lp);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            wchar_t text[64] = {};
            ::GetWindowTextW(w, text, 64);
            if (pid == ::GetCurrentProcessId() && std::wcscmp(text, q->title) == 0) q->found = true;
            return q->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&q));
    return q.found;
}

using namespace kq;
using kq::test::ScriptedInstall;
using kq::test::TestServices;
using Trail = std::vector<std::string>;

// A group with two screens, a hidden screen, a module lacking a required
// export, one lacking the optional ones, one whose name comes from the
// plug-in and is refused, and a group left empty.
constexpr char kMenu[] = "[SETTINGS]\r\nMENU_ITEM_HEIGHT=28\r\nDEFALT_FONT_SIZE=8\r\n"
                         "[MENUITEM_GROUP]\r\nITEMID=1\r\nSELECTING=0\r\nSTRING=MENU_STR_1\r\n"
                         "[MENUITEM_A]\r\nITEMID=2\r\nPARENTITEMID=1\r\nSELECTING=1\r\n"
                         "USE_DLL_NAME=PlugA.dll\r\nSTRING=MENU_STR_8\r\n"
                         "[MENUITEM_B]\r\nITEMID=3\r\nPARENTITEMID=1\r\nSELECTING=1\r\n"
                         "USE_DLL_NAME=PlugB.dll\r\nMENU_NAME_KEY=KEY_B\r\n"
                         "[MENUITEM_HIDDEN]\r\nITEMID=4\r\nSELECTING=1\r\n"
                         "USE_DLL_NAME=PlugC.dll\r\nSTRING=MENU_STR_13\r\n"
                         "[MENUITEM_NOREAD]\r\nITEMID=5\r\nSELECTING=1\r\n"
                         "USE_DLL_NAME=PlugNoRead.dll\r\nSTRING=MENU_STR_12\r\n"
                         "[MENUITEM_MIN]\r\nITEMID=6\r\nSELECTING=1\r\n"
                         "USE_DLL_NAME=PlugMinimal.dll\r\nSTRING=MENU_STR_13\r\n"
                         "[MENUITEM_D]\r\nITEMID=7\r\nSELECTING=1\r\n"
                         "USE_DLL_NAME=PlugD.dll\r\nMENU_NAME_KEY=KEY_D\r\n"
                         "[MENUITEM_EMPTY]\r\nITEMID=8\r\nSELECTING=0\r\nSTRING=MENU_STR_17\r\n";

class MenuViewTest : public testing::Test {
protected:
    MenuViewTest() : install_(L"menuview") {
        install_.AddLanguages();
        record_.pluginData = &data_;
        record_.langId = 0x0409;
        CopyBounded(record_.appFolder, std::wstring_view(install_.Slash()));
        CopyBounded(record_.langFolder, std::wstring_view(install_.Slash() + L"LANG"));
    }
    ~MenuViewTest() override {
        if (frame_ && frame_->hwnd()) frame_->DestroyWindow();
    }

    // The plug-ins of kMenu with their scripts; `a` and `b` add to A's and B's.
    void AddPlugins(const std::string& a = "", const std::string& b = "") {
        install_.AddPlugin(L"PlugA", "BlockId=256\r\nBlockSize=40\r\nFunction50=9\r\n"
                                     "BackupSource=C:\\kq\\source.dat\r\n" +
                                         a);
        install_.AddPlugin(L"PlugB", "MenuName=Bravo\r\n" + b);
        install_.AddPlugin(L"PlugC", "Function6=-8000\r\n");
        install_.AddPlugin(L"PlugNoRead");
        install_.AddPlugin(L"PlugMinimal");
        install_.AddPlugin(L"PlugD", "MenuName=Delta\r\nMenuNameSizing=0\r\n");
    }
    void Start(const std::string& menu = kMenu, int32_t startMode = 0,
               const std::wstring& file = L"MENUITEM.DAT") {
        install_.WriteFile(file, menu);
        record_.startMode = startMode;
        MainFrameEnv env;
        env.app = &services_;
        env.record = &record_;
        frame_ = std::make_unique<CMainFrame>(std::move(env));
        ASSERT_TRUE(frame_->Create(nullptr));
        ::ShowWindow(frame_->hwnd(), SW_SHOW);
        view_ = dynamic_cast<CUtilExpandMenuView*>(frame_->MenuPane());
        ASSERT_NE(nullptr, view_);
    }
    HWND Tree() const { return view_->hwnd(); }
    int IndexOfItem(int32_t itemId) const {
        for (size_t i = 0; i < view_->Items().size(); ++i)
            if (view_->Items()[i]->itemId == itemId) return static_cast<int>(i);
        return -1;
    }
    POINT CentreOf(int index) const {
        RECT r{};
        EXPECT_TRUE(TreeView_GetItemRect(Tree(), view_->NodeOf(index), &r, FALSE));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
    void MoveTo(POINT p, WPARAM keys = 0) const {
        ::SendMessageW(Tree(), WM_MOUSEMOVE, keys, At(p));
    }
    void Click(int index) const {
        const POINT p = CentreOf(index);
        MoveTo(p);
        ::SendMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, At(p));
        ::SendMessageW(Tree(), WM_LBUTTONUP, 0, At(p));
    }
    int SelectedIndex() const { return view_->IndexOf(TreeView_GetSelection(Tree())); }
    bool Expanded(int index) const {
        return TreeView_GetItemState(Tree(), view_->NodeOf(index), TVIS_EXPANDED) & TVIS_EXPANDED;
    }

    ScriptedInstall install_;
    TestServices services_;
    CPluginDataMgr data_;
    AppData record_{};
    std::unique_ptr<CMainFrame> frame_;
    CUtilExpandMenuView* view_ = nullptr;
};

TEST_F(MenuViewTest, ThePlugInsLiveInTheHostsCallOrder) {
    AddPlugins("RecordWindows=1\r\n");
    Start();
    EXPECT_EQ(
        (Trail{"PlugA:Initialize(frame,pane,record)",
               "PlugA:Windows(Loading the setting screens...:disabled)", "PlugA:CallFunction(6,0)",
               "PlugB:Initialize(frame,pane,record)", "PlugB:CallFunction(6,0)",
               "PlugB:GetMenuName(KEY_B,0)", "PlugB:GetMenuName(KEY_B,6)",
               "PlugC:Initialize(frame,pane,record)", "PlugC:CallFunction(6,0)",
               "PlugMinimal:Initialize(frame,pane,record)", "PlugD:Initialize(frame,pane,record)",
               "PlugD:CallFunction(6,0)", "PlugD:GetMenuName(KEY_D,0)",
               // Data blocks over the shown entries, then their dependencies.
               "PlugA:GetPluginInfo", "PlugA:SetDefaltDataToPluginDataMgr(256)",
               "PlugB:GetPluginInfo", "PlugMinimal:GetPluginInfo", "PlugD:GetPluginInfo",
               "PlugA:GetDependPluginData(null,0)", "PlugB:GetDependPluginData(null,0)",
               "PlugMinimal:GetDependPluginData(null,0)", "PlugD:GetDependPluginData(null,0)",
               // The first screen becomes current.
               "PlugA:ChangeMenuState(2)",
               // The batch save strip starts after the menu: every loaded entry is
               // asked whether it supports the batch save (none answers 1; the
               // minimal module has no CallFunction), then the first hears 49.
               "PlugA:CallFunction(35,0)", "PlugB:CallFunction(35,0)", "PlugD:CallFunction(35,0)",
               "PlugA:CallFunction(49,0)"}),
        install_.Trail({"GetActiveView"}));
    // No progress dialog is left, and the frame takes input again.
    // (This process's windows: other tests of the run share the desktop.)
    EXPECT_FALSE(OwnWindowTitled(L"Loading the setting screens..."));
    EXPECT_TRUE(::IsWindowEnabled(frame_->hwnd()));

    // Shown: the group, A, B, the module without optional exports, and D
    // (whose plug-in gave no name); the hidden entry is kept apart; the
    // module lacking ReadPrinterSettings and the empty group are gone.
    std::vector<int32_t> ids;
    std::vector<std::wstring> names;
    for (const auto& item : view_->Items()) {
        ids.push_back(item->itemId);
        names.push_back(item->name);
    }
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 6, 7}), ids);
    EXPECT_EQ((std::vector<std::wstring>{L"Information", L"Memory Switches", L"Bravo",
                                         L"Printer Test", L""}),
              names);
    ASSERT_EQ(1u, view_->HiddenItems().size());
    EXPECT_EQ(4, view_->HiddenItems()[0]->itemId);
    EXPECT_TRUE(view_->HiddenItems()[0]->IsLoaded());
    EXPECT_EQ(1, view_->CurrentIndex());
    EXPECT_EQ(1, SelectedIndex());
    EXPECT_EQ(5u, TreeView_GetCount(Tree()));
    EXPECT_EQ(view_->NodeOf(0), TreeView_GetParent(Tree(), view_->NodeOf(1)));
    EXPECT_EQ(view_->NodeOf(0), TreeView_GetParent(Tree(), view_->NodeOf(2)));

    // The menu list other panes receive.
    const MenuList* list = nullptr;
    ::SendMessageW(frame_->hwnd(), kMsgGetMenuList, 0, reinterpret_cast<LPARAM>(&list));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(5, list->count);
    EXPECT_EQ(0, list->entries[0].loaded);
    EXPECT_EQ(1, list->entries[1].loaded);
    EXPECT_STREQ(L"PlugA.dll", list->entries[1].moduleName);
    ASSERT_NE(nullptr, list->entries[1].callFunction);
    EXPECT_EQ(9, list->entries[1].callFunction(kFnConsent, 0));
    EXPECT_EQ(nullptr, list->entries[3].callFunction); // no CallFunction export

    // The end: the menu list's plug-ins, then the hidden one, each finalised.
    install_.ClearCalls();
    frame_->DestroyWindow();
    EXPECT_EQ((Trail{"PlugA:Finalize", "PlugB:Finalize", "PlugMinimal:Finalize", "PlugD:Finalize",
                     "PlugC:Finalize"}),
              install_.Trail());
    EXPECT_EQ(0, list->entries[1].loaded);
}

TEST_F(MenuViewTest, ChangingTheScreenAsksBothPlugInsAndMarksTheAncestors) {
    AddPlugins();
    Start();
    const int a = IndexOfItem(2), b = IndexOfItem(3), group = IndexOfItem(1);
    EXPECT_EQ(1, view_->Items()[group]->bold); // marked as the first screen's ancestor
    EXPECT_EQ(1, view_->Items()[group]->fontSize);
    install_.ClearCalls();
    Click(b);
    EXPECT_EQ(
        (Trail{"PlugA:ChangeMenuState(1)", "PlugB:CheckMenuState", "PlugB:ChangeMenuState(2)"}),
        install_.Trail({"GetActiveView"}));
    EXPECT_EQ(b, view_->CurrentIndex());
    EXPECT_EQ(b, SelectedIndex());
    EXPECT_TRUE(view_->Items()[b]->current);
    EXPECT_FALSE(view_->Items()[a]->current);
    EXPECT_EQ(b, view_->HotIndex());
    EXPECT_EQ(-1, view_->PressedIndex());
    // Unmarked for A, marked again for B: the same group, once.
    EXPECT_EQ(1, view_->Items()[group]->bold);
    EXPECT_EQ(1, view_->Items()[group]->fontSize);

    // Clicking the current screen again asks no plug-in.
    install_.ClearCalls();
    Click(b);
    EXPECT_TRUE(install_.Trail({"GetActiveView"}).empty());
}

TEST_F(MenuViewTest, ARefusalToLeaveKeepsTheOldScreenSelected) {
    AddPlugins("Leave=-5\r\n");
    Start();
    const int a = IndexOfItem(2), b = IndexOfItem(3);
    install_.ClearCalls();
    Click(b);
    EXPECT_EQ((Trail{"PlugA:ChangeMenuState(1)"}), install_.Trail({"GetActiveView"}));
    EXPECT_EQ(a, view_->CurrentIndex());
    EXPECT_EQ(a, SelectedIndex());
    EXPECT_TRUE(view_->Items()[a]->current);
    EXPECT_FALSE(view_->Items()[b]->current);
    // The main window's close is refused the same way.
    install_.ClearCalls();
    ::SendMessageW(frame_->hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(frame_->hwnd()));
}

TEST_F(MenuViewTest, ARefusalToEnterReactivatesTheOldScreen) {
    AddPlugins("", "Check=-5\r\n");
    Start();
    const int a = IndexOfItem(2), b = IndexOfItem(3);
    install_.ClearCalls();
    Click(b);
    EXPECT_EQ(
        (Trail{"PlugA:ChangeMenuState(1)", "PlugB:CheckMenuState", "PlugA:ChangeMenuState(2)"}),
        install_.Trail({"GetActiveView"}));
    EXPECT_EQ(a, view_->CurrentIndex());
    EXPECT_EQ(a, SelectedIndex());
    EXPECT_FALSE(view_->Items()[b]->current);
}

TEST_F(MenuViewTest, AGroupOpensAndClosesAndNeverBecomesTheScreen) {
    AddPlugins();
    Start();
    const int group = IndexOfItem(1), a = IndexOfItem(2);
    ASSERT_TRUE(Expanded(group));
    install_.ClearCalls();
    Click(group);
    EXPECT_FALSE(Expanded(group));
    EXPECT_EQ(a, view_->CurrentIndex()); // hidden in the closed group, still the screen
    EXPECT_TRUE(view_->Items()[a]->current);
    Click(group);
    EXPECT_TRUE(Expanded(group));
    EXPECT_EQ(a, SelectedIndex()); // its node is selected again once it shows
    EXPECT_EQ(a, view_->CurrentIndex());
    EXPECT_TRUE(install_.Trail({"GetActiveView"}).empty());
}

TEST_F(MenuViewTest, WhileLockedClicksHoverAndExpansionDoNothing) {
    AddPlugins();
    Start();
    const int group = IndexOfItem(1), a = IndexOfItem(2), b = IndexOfItem(3);
    MoveTo(CentreOf(b));
    EXPECT_EQ(b, view_->HotIndex());
    EXPECT_TRUE(view_->Capturing());

    view_->SetLocked(true);
    EXPECT_TRUE(view_->Locked());
    EXPECT_EQ(-1, view_->HotIndex()); // the hover is dropped with the lock
    EXPECT_FALSE(view_->Capturing());
    install_.ClearCalls();
    MoveTo(CentreOf(a));
    EXPECT_EQ(-1, view_->HotIndex());
    EXPECT_FALSE(view_->Capturing());
    Click(b);
    Click(group);
    TreeView_SelectItem(Tree(), view_->NodeOf(b)); // the tree's own change is refused too
    EXPECT_EQ(a, view_->CurrentIndex());
    EXPECT_EQ(a, SelectedIndex());
    EXPECT_TRUE(Expanded(group));
    EXPECT_TRUE(install_.Trail({"GetActiveView"}).empty());

    // The frame's communication wait locks the menu the same way.
    view_->SetLocked(false);
    Click(b);
    EXPECT_EQ(b, view_->CurrentIndex());
}

TEST_F(MenuViewTest, HoverAndPressFollowThePointerWithTheMouseCaptured) {
    AddPlugins();
    Start();
    const int a = IndexOfItem(2), b = IndexOfItem(3);
    MoveTo(CentreOf(b));
    EXPECT_EQ(b, view_->HotIndex());
    EXPECT_EQ(-1, view_->PressedIndex());
    EXPECT_EQ(Tree(), ::GetCapture());
    MoveTo(CentreOf(a), MK_LBUTTON); // moving with the button down presses
    EXPECT_EQ(a, view_->HotIndex());
    EXPECT_EQ(a, view_->PressedIndex());
    // Leaving the view lets go of the capture, which clears both.
    RECT client{};
    ::GetClientRect(Tree(), &client);
    MoveTo({client.right + 5, client.bottom + 5});
    EXPECT_FALSE(view_->Capturing());
    EXPECT_EQ(nullptr, ::GetCapture());
    EXPECT_EQ(-1, view_->HotIndex());
    EXPECT_EQ(-1, view_->PressedIndex());
    // A press released over another entry is no click.
    install_.ClearCalls();
    ::SendMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, At(CentreOf(b)));
    ::SendMessageW(Tree(), WM_LBUTTONUP, 0, At(CentreOf(IndexOfItem(6))));
    EXPECT_EQ(a, view_->CurrentIndex());
    EXPECT_TRUE(install_.Trail({"GetActiveView"}).empty());
}

TEST_F(MenuViewTest, TheFocusGoesToThePlugInsActiveViewOrTheContentPane) {
    AddPlugins("ActiveView=1\r\n");
    Start();
    ::SetActiveWindow(frame_->hwnd());
    ::SetFocus(Tree());
    HWND focus = ::GetFocus();
    ASSERT_NE(nullptr, focus);
    EXPECT_EQ(frame_->ContentPane(), ::GetParent(focus)); // A's screen in the content pane
    wchar_t text[32] = {};
    ::GetWindowTextW(focus, text, 32);
    EXPECT_STREQ(L"PlugA", text);

    Click(IndexOfItem(3)); // B has no active view
    ::SetFocus(Tree());
    EXPECT_EQ(frame_->ContentPane(), ::GetFocus());
}

TEST_F(MenuViewTest, RequestsRoutedByTheFrame) {
    AddPlugins();
    Start();
    HWND f = frame_->hwnd();
    EXPECT_EQ(kPluginNoBuffer, ::SendMessageW(f, kMsgRouteRequest, MakeRequestCode(2, 1), 0));
    wchar_t name[kMenuNameChars];
    EXPECT_EQ(1, ::SendMessageW(f, kMsgRouteRequest, MakeRequestCode(2, 1),
                                reinterpret_cast<LPARAM>(name)));
    EXPECT_STREQ(L"Memory Switches", name);
    wchar_t path[kBackupSourceChars] = {};
    EXPECT_EQ(1, ::SendMessageW(f, kMsgRouteRequest, MakeRequestCode(2, kFnBackupSource),
                                reinterpret_cast<LPARAM>(path)));
    EXPECT_STREQ(L"C:\\kq\\source.dat", path);
    EXPECT_EQ(kPluginNotHandled, ::SendMessageW(f, kMsgRouteRequest, MakeRequestCode(99, 1),
                                                reinterpret_cast<LPARAM>(name)));
    EXPECT_EQ(kPluginNotHandled, ::SendMessageW(f, kMsgRouteRequest, MakeRequestCode(4, 50), 0))
        << "hidden entries take no requests";
    EXPECT_EQ(kPluginNotLoaded, ::SendMessageW(f, kMsgRouteRequest, MakeRequestCode(1, 50), 0));
    EXPECT_EQ(9, ::SendMessageW(f, kMsgCurrentConsent, 0, 0));
    install_.ClearCalls();
    EXPECT_EQ(0, ::SendMessageW(f, kMsgCurrentRefresh, 0, 0));
    EXPECT_EQ((Trail{"PlugA:CallFunction(49,0)"}), install_.Trail());
}

TEST_F(MenuViewTest, SettingsAreReadOnAWorkerThroughTheReaders) {
    AddPlugins();
    Start();
    const std::vector<PrinterSettingsReader> readers = frame_->MenuPane()->PrinterSettingsReaders();
    std::vector<int32_t> ids;
    for (const auto& r : readers)
        ids.push_back(r.itemId);
    EXPECT_EQ((std::vector<int32_t>{2, 3, 6, 7}), ids);
    install_.ClearCalls();
    unsigned long workerId = 0;
    std::thread worker([&] {
        workerId = ::GetCurrentThreadId();
        for (const auto& r : readers)
            EXPECT_EQ(1, r.read());
    });
    worker.join();
    EXPECT_NE(::GetCurrentThreadId(), workerId);
    const auto calls = install_.Calls();
    ASSERT_EQ(4u, calls.size());
    for (const auto& c : calls) {
        EXPECT_EQ("ReadPrinterSettings", c.call);
        EXPECT_EQ(workerId, c.thread);
    }
}

TEST_F(MenuViewTest, AStartModeWithoutAFileOfItsOwnReadsMenuitemDat) {
    AddPlugins();
    Start(kMenu, 4);
    EXPECT_EQ(install_.Slash() + L"MENUITEM.DAT", view_->MenuFile());
    EXPECT_EQ(5u, view_->Items().size());
}

TEST_F(MenuViewTest, FileModeWithCertificatesRefreshesEveryLoadedEntry) {
    AddPlugins();
    Start(kMenu, 7, L"MENUITEM_SAVEFILE_CERT.DAT");
    const Trail refresh = [&] {
        Trail t;
        for (const auto& c : install_.Calls())
            if (c.call == "CallFunction" && c.args == "49,0") t.push_back(c.module);
        return t;
    }();
    EXPECT_EQ((Trail{"PlugA", "PlugB", "PlugD"}), refresh); // PlugMinimal has no CallFunction
}

TEST_F(MenuViewTest, TheTitleAndTheViewFontComeFromTheFile) {
    AddPlugins();
    Start(std::string("[APP_SETTING]\r\nTITLE=Receipt Setup\r\nTITLE_ADD_VERSION=1\r\n") + kMenu);
    EXPECT_EQ(L"Receipt Setup 1.0.0", frame_->GetText());
    LOGFONTW lf{};
    ASSERT_TRUE(::GetObjectW(view_->ViewFont(), sizeof lf, &lf));
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(-::MulDiv(12, dpi, 72), lf.lfHeight); // DEFALT_FONT_SIZE 8 gives 12 points
    EXPECT_EQ(MenuFaceName(), lf.lfFaceName);
    EXPECT_GT(view_->ItemHeight(), 0);
    EXPECT_EQ(28, view_->ItemHeight());
}

TEST_F(MenuViewTest, ParentsInACycleStillGiveAMenu) {
    install_.AddPlugin(L"PlugA");
    install_.AddPlugin(L"PlugB");
    // 2 and 3 name each other as parent; 4 names itself.
    Start("[MENUITEM_A]\r\nITEMID=2\r\nPARENTITEMID=3\r\nSELECTING=1\r\nUSE_DLL_NAME=PlugA.dll\r\n"
          "STRING=MENU_STR_8\r\n"
          "[MENUITEM_B]\r\nITEMID=3\r\nPARENTITEMID=2\r\nSELECTING=1\r\nUSE_DLL_NAME=PlugB.dll\r\n"
          "STRING=MENU_STR_12\r\n"
          "[MENUITEM_SELF]\r\nITEMID=4\r\nPARENTITEMID=4\r\nSELECTING=0\r\nSTRING=MENU_STR_1\r\n");
    ASSERT_EQ(2u, view_->Items().size()); // the group of itself has no screen below it
    EXPECT_EQ(0, view_->CurrentIndex());
    Click(1);
    EXPECT_EQ(1, view_->CurrentIndex());
    Click(0);
    EXPECT_EQ(0, view_->CurrentIndex());
}

TEST_F(MenuViewTest, WithoutLanguageFilesTheMainWindowIsAskedToClose) {
    AddPlugins();
    record_.langFolder[0] = L'\0';
    Start();
    EXPECT_TRUE(view_->Items().empty());
    EXPECT_TRUE(install_.Calls().empty());
    MSG msg{};
    EXPECT_TRUE(::PeekMessageW(&msg, frame_->hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

} // namespace
