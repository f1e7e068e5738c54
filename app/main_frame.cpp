// The main frame: creation, panes, layout and the message table.
#include "app/main_frame.h"

#include "app/about_dlg.h"
#include "base/instance_property.h"
#include "kq/app_info.h"
#include "kq/localize_manager.h"
#include "kq/main_frame.h"
#include "status/util_status_view.h"
#include "views/util_batch_save_view.h"
#include "views/util_expand_menu_view.h"

namespace kq {

namespace {

// The screen name under which the localize manager fills lang_; the about item's text and the
// close messages in main_frame_close.cpp are read from the tables it prepares.
constexpr wchar_t kScreen[] = L"MAIN_WINDOW";
constexpr int kAboutText = 1; // screen string of the system menu's about item
constexpr UINT kSysSize = 0xF000;
constexpr UINT kSysMaximize = 0xF030;

// Divides the screen's pixels per logical inch by 96 on each axis. At 144 dpi this gives 1.5, so a
// size laid out at 96 dpi grows by half. The screen DC is released before returning.
Scale ScreenScale() {
    HDC screen = ::GetDC(nullptr);
    Scale s{::GetDeviceCaps(screen, LOGPIXELSX) / 96.0, ::GetDeviceCaps(screen, LOGPIXELSY) / 96.0};
    ::ReleaseDC(nullptr, screen);
    return s;
}

} // namespace

// A scale from env is used only when both axes are positive; the default of 0,0 falls back to the
// screen's. scale_ is declared after env_, so env_ has already been moved in when this condition
// reads it.
CMainFrame::CMainFrame(MainFrameEnv env)
    : env_(std::move(env)),
      scale_(env_.scale.x > 0 && env_.scale.y > 0 ? env_.scale : ScreenScale()) {}

// Removes the instance property if the window still exists, so a second instance cannot find a
// frame that is being torn down.
CMainFrame::~CMainFrame() {
    if (hwnd() && !property_.empty()) ::RemovePropW(hwnd(), property_.c_str());
    // The dialog and the panes go before the splitters they live in.
    commDlg_.reset();
    batch_.reset();
    menu_.reset();
    status_.reset();
    contentOwner_.reset();
}

// Gives no menu bar and sets the size from MainFrameSize at the frame's scale. Stripping the thick
// frame and the maximize box keeps that fixed size; OnSizing and the trimmed system menu back this
// up.
bool CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    cs.hMenu = nullptr;
    const FrameSize size = MainFrameSize(scale_);
    cs.cx = size.width;
    cs.cy = size.height;
    cs.style &= ~static_cast<LONG>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    return true;
}

// lang_ must be filled before PrepareSystemMenu reads the about text. Without the app-info service
// the window gets neither the instance property nor a title.
int CMainFrame::OnCreate(CREATESTRUCTW*) {
    auto* appInfo = Service<IAppInfo>(kServiceAppInfo);
    if (auto* localize = Service<ILocalizeManager>(kServiceLocalize))
        localize->PrepareScreen(kScreen, lang_);
    if (appInfo) {
        // A second instance finds this window by it (start-up's single-instance check).
        property_ = InstancePropertyName(appInfo->GetModelName());
        ::SetPropW(hwnd(), property_.c_str(), ::GetModuleHandleW(nullptr));
        // The title is the utility name, " Ver." and the version, so a version of 1.2 reads "Name
        // Ver.1.2".
        std::wstring title = appInfo->GetUtilityName();
        title += L" Ver.";
        title += appInfo->GetUtilityVersion();
        SetText(title.c_str());
    }
    PrepareSystemMenu();
    return 0;
}

// Drops the size and maximize commands to match the fixed frame. It then appends the about item
// under kAboutCommand, which OnSysCommand catches. The text falls back to "&About..." when string
// 1 is absent.
void CMainFrame::PrepareSystemMenu() {
    HMENU menu = ::GetSystemMenu(hwnd(), FALSE);
    if (!menu) return;
    ::DeleteMenu(menu, kSysSize, MF_BYCOMMAND);
    ::DeleteMenu(menu, kSysMaximize, MF_BYCOMMAND);
    const std::wstring about = lang_.TextOr(LangTable::ScreenStrings, kAboutText, L"&About...");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kAboutCommand, about.c_str());
}

bool CMainFrame::OnCreateClient() {
    // The outer splitter has three rows: status at row 0, the inner splitter at row 1 and batch
    // save at row 2. The inner splitter holds the menu at column 0 and the content at column 1.
    if (!outer_.CreateStatic(hwnd(), 3, 1, fw::kFirstPane)) return false;
    if (!inner_.CreateStatic(outer_.hwnd(), 1, 2, fw::SplitterWnd::PaneId(1, 0))) return false;
    MakePanes();
    // Creation fails if any pane could not be made.
    if (!status_ || !menu_ || !batch_ || !content_) return false;
    fw::FrameWnd::RecalcLayout();
    // The menu view reports its size and connects the panes from its start.
    status_->OnInitialUpdate();
    menu_->OnInitialUpdate();
    batch_->OnInitialUpdate();
    return true;
}

// Each pane comes from the factory in env_.panes when one is set, else from the shell's maker. ctx
// is reused, and only its parent and id change between panes.
void CMainFrame::MakePanes() {
    PaneContext ctx;
    ctx.host = this;
    ctx.record = env_.record;
    ctx.comm = env_.comm;
    ctx.parent = outer_.hwnd();
    ctx.id = fw::SplitterWnd::PaneId(0, 0);
    status_ = env_.panes.status ? env_.panes.status(ctx) : MakeStatusView(ctx);
    ctx.parent = inner_.hwnd();
    ctx.id = fw::SplitterWnd::PaneId(0, 0);
    menu_ = env_.panes.menu ? env_.panes.menu(ctx) : MakeMenuView(ctx);
    // A template view that is not a CUtilDummyView is destroyed by the reassignment and replaced
    // by a plain one. If that Create fails, content_ stays null and OnCreateClient returns false.
    contentOwner_ = CreateTemplateView(inner_.hwnd(), fw::SplitterWnd::PaneId(0, 1));
    content_ = dynamic_cast<CUtilDummyView*>(contentOwner_.get());
    if (!content_) {
        auto view = std::make_unique<CUtilDummyView>();
        if (view->Create(inner_.hwnd(), fw::SplitterWnd::PaneId(0, 1), {})) content_ = view.get();
        contentOwner_ = std::move(view);
    }
    ctx.parent = outer_.hwnd();
    ctx.id = fw::SplitterWnd::PaneId(2, 0);
    batch_ = env_.panes.batchSave ? env_.panes.batchSave(ctx) : MakeBatchSaveView(ctx);
}

// Stores the reported menu size and lays the frame out again so the splitters follow it.
void CMainFrame::OnMenuSize(int width, int height) {
    menuReported_ = true;
    menuWidth_ = width;
    menuHeight_ = height;
    RecalcLayout();
}

void CMainFrame::RecalcLayout() {
    fw::FrameWnd::RecalcLayout();
    // Calls made before both splitters exist, as during creation, stop after the base layout.
    if (!outer_.hwnd() || !inner_.hwnd()) return;
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    const MainLayout next = ComputeMainLayout(client.right, client.bottom, scale_, menuWidth_,
                                              menuHeight_, menuReported_);
    // When ComputeMainLayout does not ask to apply, layout_ and the splitters keep their previous
    // sizes.
    if (!next.apply) return;
    layout_ = next;
    outer_.SetColumnInfo(0, layout_.outerColumn, 1);
    for (int row = 0; row < 3; ++row)
        outer_.SetRowInfo(row, layout_.outerRows[row], 1);
    outer_.RecalcLayout();
    inner_.SetColumnInfo(0, layout_.innerColumns[0], 1);
    inner_.SetColumnInfo(1, layout_.innerColumns[1], 1);
    inner_.SetRowInfo(0, layout_.innerRow, 1);
    inner_.RecalcLayout();
}

void CMainFrame::OnSizing(RECT* rect) {
    if (!rect) return;
    // Grows a drag that is too small by moving only the right and bottom edges. With left at 100
    // and a narrower drag, right becomes 100 + kFrameWidth.
    if (rect->right - rect->left < kFrameWidth) rect->right = rect->left + kFrameWidth;
    if (rect->bottom - rect->top < kFrameHeight) rect->bottom = rect->top + kFrameHeight;
}

void CMainFrame::ShowAbout() {
    CAboutDlg about;
    about.DoModal(hwnd());
}

bool CMainFrame::OnSysCommand(WPARAM command) {
    // The system uses the low four bits of a system command, so they are masked off before the
    // comparison.
    if ((command & 0xFFF0) != kAboutCommand) return false;
    ShowAbout();
    return true;
}

void CMainFrame::OnDestroy() {
    if (!property_.empty()) ::RemovePropW(hwnd(), property_.c_str());
    // The plug-ins end while every window, their screens included, still
    // exists: the children get their WM_DESTROY only after this.
    if (menu_) menu_->ReleasePlugins();
    if (commDlg_ && commDlg_->hwnd()) commDlg_->DestroyWindow();
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    bool handled = false;
    // Relay sees every message first, and only what it leaves unhandled reaches the table below.
    LRESULT relayed = Relay(msg, wp, lp, handled);
    if (handled) return relayed;
    switch (msg) {
    case WM_SIZING:
        OnSizing(reinterpret_cast<RECT*>(lp));
        // TRUE tells Windows that the sizing rectangle may have been changed.
        return TRUE;
    case WM_SYSCOMMAND:
        if (OnSysCommand(wp)) return 0;
        return Default(msg, wp, lp);
    case WM_COMMAND:
        // lp 0 means the command did not come from a control.
        if (LOWORD(wp) == kAboutCommand && lp == 0) {
            ShowAbout();
            return 0;
        }
        return fw::FrameWnd::WindowProc(msg, wp, lp);
    case kMsgOpenCommDialog:
        return OnOpenCommDialog(reinterpret_cast<HWND>(wp));
    case kMsgCommWait:
        return OnCommWait(reinterpret_cast<const CommWaitRecord*>(wp), reinterpret_cast<HWND>(lp));
    case WM_ENABLE:
        // The frame is enabled again when a modal box or dialog ends. A close deferred by Busy()
        // is retried at that point.
        if (wp) CloseIfPending();
        return Default(msg, wp, lp);
    case WM_DESTROY:
        OnDestroy();
        return Default(msg, wp, lp);
    default:
        return fw::FrameWnd::WindowProc(msg, wp, lp);
    }
}

} // namespace kq
