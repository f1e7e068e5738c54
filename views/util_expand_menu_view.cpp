// The menu view's window, the operations the main frame calls, and its end.
#include "views/util_expand_menu_view.h"

#include <commctrl.h>

#include "base/bounded.h"

namespace kq {

namespace {

// No lines, buttons or root lines: the view draws every item itself. Full
// rows take clicks; the view scrolls only vertically.
constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | TVS_FULLROWSELECT | TVS_SHOWSELALWAYS |
                             TVS_DISABLEDRAGDROP | TVS_NOHSCROLL | TVS_NONEVENHEIGHT;

// The casts through short keep the signed coordinates, so a point left of or above the window
// during capture comes out negative instead of near 65535.
POINT PointOf(LPARAM lp) {
    return {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
}

} // namespace

CUtilExpandMenuView::CUtilExpandMenuView(const PaneContext& ctx)
    : host_(ctx.host), record_(ctx.record) {
    // The tree control is a child of ctx.parent and uses ctx.id as its control id. If creation
    // fails, nothing is subclassed and hwnd() stays empty, which the destructor checks.
    HWND tree = ::CreateWindowExW(0, WC_TREEVIEWW, L"", kTreeStyle, 0, 0, 0, 0, ctx.parent,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ctx.id)),
                                  fw::ThisModule(), nullptr);
    if (tree) SubclassWindow(tree);
}

CUtilExpandMenuView::~CUtilExpandMenuView() {
    // Capture is released only while this window still holds it, so another window's capture is
    // left alone.
    if (capturing_ && ::GetCapture() == hwnd()) ::ReleaseCapture();
    capturing_ = false;
    // Plug-ins are released before the window is destroyed.
    ReleasePlugins();
    if (hwnd()) DestroyWindow();
}

// Called from WM_DESTROY and from the destructor.
void CUtilExpandMenuView::ReleasePlugins() {
    // The menu list first, then the hidden entries; the lists themselves stay
    // (published menu list included) with every entry marked not loaded.
    for (auto& item : items_)
        item->Release();
    for (auto& item : hidden_)
        item->Release();
    // Each entry keeps its itemId and moduleName; only loaded and callFunction are reset.
    for (auto& entry : listEntries_) {
        entry.loaded = 0;
        entry.callFunction = nullptr;
    }
    // With no current screen, CallCurrent returns 1 and ChangeCurrentState returns 0.
    current_ = -1;
}

// An index outside nodes_ gives a null node instead of an out-of-range read.
HTREEITEM CUtilExpandMenuView::NodeOf(int index) const {
    return index >= 0 && index < static_cast<int>(nodes_.size())
               ? nodes_[static_cast<size_t>(index)]
               : nullptr;
}

int CUtilExpandMenuView::IndexOf(HTREEITEM node) const {
    if (!node) return -1;
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = node;
    // A tree item's lParam holds its index into items_; a failed query or an out-of-range value
    // gives -1.
    if (!TreeView_GetItem(hwnd(), &item)) return -1;
    const auto index = static_cast<int>(item.lParam);
    return index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
}

int32_t CUtilExpandMenuView::RouteRequest(int32_t itemId, int32_t function, intptr_t argument) {
    return RouteMenuRequest(items_, itemId, function, argument);
}

int32_t CUtilExpandMenuView::CallCurrent(int32_t code, intptr_t argument) {
    // 1 is returned without a call when there is no current screen or the current entry has no
    // module name.
    if (current_ < 0) return 1;
    CMenuItem& item = *items_[static_cast<size_t>(current_)];
    if (item.moduleName.empty()) return 1;
    return item.Binding().CallFunction(code, argument);
}

int32_t CUtilExpandMenuView::ChangeCurrentState(int32_t state) {
    if (current_ < 0) return 0;
    CMenuItem& item = *items_[static_cast<size_t>(current_)];
    if (!item.IsLoaded()) return 0;
    return item.Binding().ChangeMenuState(state);
}

std::vector<PrinterSettingsReader> CUtilExpandMenuView::PrinterSettingsReaders() const {
    std::vector<PrinterSettingsReader> readers;
    for (const auto& item : items_)
        if (auto read = item->Binding().ReadPrinterSettingsEntry())
            readers.push_back({item->itemId, read});
    return readers;
}

void CUtilExpandMenuView::PublishMenuList() {
    // Rebuilding reallocates listEntries_, so menuList_.entries is pointed at the new storage
    // below, and an empty list publishes a null pointer with count 0.
    listEntries_.assign(items_.size(), MenuListEntry{});
    for (size_t i = 0; i < items_.size(); ++i) {
        const CMenuItem& item = *items_[i];
        MenuListEntry& entry = listEntries_[i];
        entry.itemId = item.itemId;
        entry.loaded = item.IsLoaded() ? 1 : 0;
        entry.callFunction = item.Binding().CallFunctionEntry();
        // CopyBounded writes the name into the entry's fixed field.
        CopyBounded(entry.moduleName, std::wstring_view(item.moduleName));
    }
    menuList_.count = static_cast<int32_t>(listEntries_.size());
    menuList_.reserved = 0;
    menuList_.entries = listEntries_.empty() ? nullptr : listEntries_.data();
}

LRESULT CUtilExpandMenuView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // WM_NOTIFY reflected back from the parent reaches OnNotify, which covers custom draw.
    case fw::kReflectBase + WM_NOTIFY:
        return OnNotify(reinterpret_cast<NMHDR*>(lp));
    case WM_ERASEBKGND:
        return 1; // the custom draw's first stage paints the background
    case WM_MOUSEMOVE:
        OnMouseMove(wp, PointOf(lp));
        return 0;
    case WM_LBUTTONDOWN:
    // A double-click is handled as a second button press, not as a separate action.
    case WM_LBUTTONDBLCLK:
        OnLButtonDown(PointOf(lp));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(PointOf(lp));
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
        return 0; // no context menu, no drag
    case WM_CAPTURECHANGED:
        OnCaptureChanged(reinterpret_cast<HWND>(lp));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus();
        return 0;
    case WM_DESTROY:
        ReleasePlugins();
        return Default(msg, wp, lp);
    default:
        return Window::WindowProc(msg, wp, lp);
    }
}

std::unique_ptr<IMenuPane> MakeMenuView(const PaneContext& ctx) {
    return std::make_unique<CUtilExpandMenuView>(ctx);
}

} // namespace kq
