// The menu view's start: texts, the menu definition file, the plug-ins, the
// tree, and the report to the main frame.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "base/bounded.h"
#include "base/trace.h"
#include "comm/comm_state_dlg.h"
#include "fw/app.h"
#include "kq/app_info.h"
#include "kq/request_app.h"
#include "views/menu_profile.h"
#include "views/util_expand_menu_view.h"

namespace kq {

namespace {

// Example: with 10 entry sections, reading section 3 sets the bar to 3 * 50 / 10 = 15.
constexpr int kReadShare = 50; // the progress bar moves to 50 while the entries are read

// Paints whatever waits to be painted (the progress dialog above all)
// without running any other message: start-up must not be re-entered by a
// posted request while it loads the plug-ins.
void PaintPending() {
    MSG msg{};
    // At most 64 paint messages per call, so a window that keeps invalidating itself cannot hold
    // the loop.
    for (int n = 0; n < 64 && ::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++n)
        ::DispatchMessageW(&msg);
}

void SetProgress(CCommStateDlg* dlg, int position) {
    // A null dialog is accepted, so loading goes on when OpenProgress fails.
    if (!dlg || !dlg->hwnd()) return;
    ::SendMessageW(dlg->Item(IDC_COMM_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(position), 0);
    ::RedrawWindow(dlg->hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    PaintPending();
}

// The progress dialog of the plug-ins' loading: shown at once, animated, and
// taking no input.
std::unique_ptr<CCommStateDlg> OpenProgress(HWND owner, const std::wstring& title) {
    auto dlg = std::make_unique<CCommStateDlg>();
    // When the dialog cannot be created, null is returned.
    if (!dlg->Create(owner)) return nullptr;
    dlg->SetText(title.c_str());
    HWND bar = dlg->Item(IDC_COMM_PROGRESS);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    ::SendMessageW(bar, PBM_SETPOS, 0, 0);
    HWND anim = dlg->Item(IDC_COMM_ANIMATION);
    ::SendMessageW(anim, ACM_OPENW, reinterpret_cast<WPARAM>(fw::ResourceInstance()),
                   reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(IDR_AVI_COMM_WORK)));
    ::SendMessageW(anim, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
    ::EnableWindow(dlg->hwnd(), FALSE);
    ::ShowWindow(dlg->hwnd(), SW_SHOWNOACTIVATE);
    SetProgress(dlg.get(), 0);
    return dlg;
}

void CloseProgress(std::unique_ptr<CCommStateDlg>& dlg) {
    if (!dlg) return;
    if (HWND bar = dlg->Item(IDC_COMM_PROGRESS)) {
        // Full at once: a smooth bar would otherwise still be moving.
        ::SendMessageW(bar, PBM_SETRANGE32, 0, 101);
        ::SendMessageW(bar, PBM_SETPOS, 101, 0);
        ::SendMessageW(bar, PBM_SETPOS, 100, 0);
        ::SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    }
    ::SendMessageW(dlg->Item(IDC_COMM_ANIMATION), ACM_STOP, 0, 0);
    // The window is destroyed before the object, and the caller's pointer is left null.
    dlg->DestroyWindow();
    dlg.reset();
}

} // namespace

void CUtilExpandMenuView::OnInitialUpdate() {
    // started_ makes this run once. Pictures need settings_ from the file. The tree must exist
    // before the first entry is selected, since Reselect needs its nodes.
    if (started_ || !hwnd()) return;
    started_ = true;
    HWND frame = host_ ? host_->FrameWindow() : nullptr;
    // Without a usable language, the frame is asked to close and nothing is loaded.
    if (!PrepareTexts()) {
        if (frame) ::PostMessageW(frame, WM_CLOSE, 0, 0);
        return;
    }

    Trace(L"menu: texts");
    LoadMenu(frame);

    pictures_ = LoadMenuPictures(settings_, fw::ResourceInstance());
    CreateViewFont();
    BuildTree();
    Trace(L"menu: tree built");
    // The first entry whose selectable value is exactly 1 becomes current: it is marked, its
    // ancestors are emboldened, and its plug-in is told it was entered. Reselect raises
    // programmatic_, so the selection handler lets the change through.
    const int first = FirstSelectableEntry(Nodes());
    if (first >= 0) {
        current_ = first;
        items_[static_cast<size_t>(first)]->current = true;
        MarkAncestors(first, true);
        items_[static_cast<size_t>(first)]->Binding().ChangeMenuState(kMenuStateEnter);
        Reselect(first);
    }
    Trace(L"menu: first entry shown");
    // In start mode 7, every loaded plug-in is sent the refresh function.
    if (record_ && record_->startMode == 7)
        for (auto& item : items_)
            if (item->IsLoaded()) item->Binding().CallFunction(kFnRefresh, 0);

    PublishMenuList();
    // Only top-level nodes are counted; the host is told the item width and the item height times
    // that count.
    int topLevel = 0;
    for (HTREEITEM n = TreeView_GetRoot(hwnd()); n; n = TreeView_GetNextSibling(hwnd(), n))
        ++topLevel;
    if (host_) {
        host_->OnMenuSize(itemWidth_, itemHeight_ * topLevel);
        host_->ConnectPanes(record_);
    }
}

// Reads the file and loads the plug-ins behind the progress dialog, the main
// window taking no input meanwhile.
void CUtilExpandMenuView::LoadMenu(HWND frame) {
    std::wstring title;
    // On a nonzero result the text is dropped, and the dialog title is just the ellipsis.
    if (lang_.GetText(LangTable::ScreenStrings, kLoadingText, title) != 0) title.clear();
    title += L"...";
    // frameInput keeps the main window from input until this function returns. The dialog is owned
    // by the frame, or by the view when there is none.
    const fw::InputOff frameInput(frame);
    std::unique_ptr<CCommStateDlg> progress = OpenProgress(frame ? frame : hwnd(), title);
    Trace(L"menu: progress shown");

    // AppFolder ends in a separator when it is not empty, so the file name is appended directly.
    menuFile_ = AppFolder() + MenuFileName(record_ ? record_->startMode : 0);
    const ProfileFile file(menuFile_);
    ApplyTitle(ReadMenuTitle(file));
    // Settings come before the entries, because ReadMenuEntry takes them for each entry.
    settings_ = ReadMenuSettings(file);
    ReadEntries(file, progress.get());
    // Pruning waits until every entry is read, since whether a group stays depends on the entries
    // after it.
    Prune();
    Trace(L"menu: entries read, plug-ins loaded");

    // The data manager comes from the start record, else from the host's service. Without either,
    // no data blocks are registered.
    IPluginDataMgr* data = record_ ? record_->pluginData : nullptr;
    if (!data && host_) {
        void* service = nullptr;
        host_->GetService(kServicePluginData, &service);
        data = static_cast<IPluginDataMgr*>(service);
    }
    if (data) RegisterPluginBlocks(items_, *data);
    Trace(L"menu: data blocks registered");
    CloseProgress(progress);
    Trace(L"menu: progress closed");
}

bool CUtilExpandMenuView::PrepareTexts() {
    const std::wstring folder = record_ ? std::wstring(FixedText(record_->langFolder)) : L"";
    const int language = record_ ? record_->langId : CLangResMgr::kEnglishUs;
    // A negative answer ends start-up; English (US) is passed as the fallback language.
    if (lang_.SelectLanguage(folder, language, CLangResMgr::kEnglishUs) < 0) return false;
    lang_.LoadScreen(kScreen);
    return true;
}

std::wstring CUtilExpandMenuView::AppFolder() const {
    std::wstring folder = record_ ? std::wstring(FixedText(record_->appFolder)) : L"";
    // With no folder in the record, the executable's folder is used: its path is cut just after
    // the last slash or backslash.
    if (folder.empty()) {
        wchar_t path[MAX_PATH] = {};
        const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        folder.assign(path, n);
        folder.erase(folder.find_last_of(L"\\/") + 1);
    }
    // The plug-in rule wants a whole absolute path ("X:\\..." or a share).
    wchar_t full[MAX_PATH] = {};
    const DWORD n = ::GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
    // If GetFullPathNameW fails or needs MAX_PATH or more, the unresolved folder is kept.
    if (n > 0 && n < MAX_PATH) folder.assign(full, n);
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

void CUtilExpandMenuView::ApplyTitle(const MenuTitle& title) {
    HWND frame = host_ ? host_->FrameWindow() : nullptr;
    // An empty title leaves the frame's title as it is.
    if (!frame || title.title.empty()) return;
    std::wstring text = title.title;
    // The version is appended after a space only when asked for and when the host offers the
    // app-info service.
    if (title.addVersion && host_) {
        void* service = nullptr;
        host_->GetService(kServiceAppInfo, &service);
        if (auto* info = static_cast<IAppInfo*>(service)) {
            text += L' ';
            text += info->GetUtilityVersion();
        }
    }
    ::SetWindowTextW(frame, text.c_str());
}

void CUtilExpandMenuView::ReadEntries(const IProfileSource& file, CCommStateDlg* progress) {
    std::vector<std::wstring> sections = file.SectionNames();
    // Sections that are not entries are dropped before counting, so progress steps follow the
    // entries alone.
    std::erase_if(sections, [](const std::wstring& s) { return !IsMenuEntrySection(s); });
    for (size_t i = 0; i < sections.size(); ++i) {
        SetProgress(progress, static_cast<int>(i * kReadShare / sections.size()));
        ReadEntry(file, sections[i]);
    }
    SetProgress(progress, kReadShare);
}

void CUtilExpandMenuView::ReadEntry(const IProfileSource& file, const std::wstring& section) {
    const MenuEntryDef def = ReadMenuEntry(file, section, settings_);
    auto item = std::make_unique<CMenuItem>();
    item->itemId = def.itemId;
    item->selectable = def.selectable;
    item->parentId = def.parentId;
    item->moduleName = def.module;
    item->bold = def.bold;
    item->fontSize = def.fontSize;
    item->textColour = def.textColour;
    item->selectColour = def.selectColour;

    HWND frame = host_ ? host_->FrameWindow() : nullptr;
    HWND content = host_ ? host_->ContentPane() : nullptr;
    const bool loaded = item->LoadPlugin(frame, content, record_, AppFolder());
    // A loaded, selectable entry whose plug-in answers the show query with kPluginHide goes to
    // hidden_. It is kept there but never reaches the list or the tree.
    if (loaded && item->selectable != 0) {
        const int32_t shown =
            item->IsLoaded() ? item->Binding().CallFunction(kFnShowQuery, 0) : kPluginNotLoaded;
        if (shown == kPluginHide) {
            hidden_.push_back(std::move(item));
            return;
        }
    }
    // A STRING value names a screen-string id, and a value with no usable id leaves the name
    // empty. Without STRING, the name comes from the MENU_NAME_KEY value.
    if (!def.string.empty()) {
        if (auto id = MenuStringId(def.string))
            lang_.GetText(LangTable::ScreenStrings, *id, item->name);
    } else {
        item->name = item->GetMenuName(def.nameKey);
    }
    // An entry that fails KeepMenuEntry is destroyed here when item goes out of scope.
    if (KeepMenuEntry(loaded, !item->moduleName.empty(), item->IsLoaded(), item->itemId,
                      item->parentId))
        items_.push_back(std::move(item));
}

void CUtilExpandMenuView::Prune() {
    const std::vector<size_t> keep = PruneMenu(Nodes());
    MenuItems kept;
    kept.reserve(keep.size());
    for (size_t index : keep)
        kept.push_back(std::move(items_[index]));
    // Pruned groups go now; one whose plug-in was initialised is finalised.
    items_ = std::move(kept);
    // Levels are computed on the pruned list, so each level refers to the final indexes.
    const std::vector<int32_t> levels = MenuLevels(Nodes());
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->level = levels[i];
}

void CUtilExpandMenuView::CreateViewFont() {
    faceName_ = MenuFaceName();
    HFONT base = reinterpret_cast<HFONT>(::SendMessageW(hwnd(), WM_GETFONT, 0, 0));
    if (!base) base = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW lf{};
    ::GetObjectW(base, sizeof lf, &lf);
    // A positive point size from the file replaces the tree font's height; otherwise that height
    // is kept. The face and ClearType quality are set in both cases.
    const int points = ViewFontPoints(settings_.defaultFontSize);
    if (points > 0) {
        HDC dc = ::GetDC(hwnd());
        lf.lfHeight = -::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
        ::ReleaseDC(hwnd(), dc);
    }
    CopyBounded(lf.lfFaceName, std::wstring_view(faceName_));
    lf.lfQuality = CLEARTYPE_QUALITY;
    font_.reset(::CreateFontIndirectW(&lf));
    if (font_) ::SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

// Nodes are inserted in list order. Each becomes the last child of the earlier entry that
// MenuTreeParents names, whose handle already exists. lParam keeps the entry's index.
void CUtilExpandMenuView::BuildTree() {
    TreeView_DeleteAllItems(hwnd());
    nodes_.assign(items_.size(), nullptr);
    const std::vector<int32_t> parents = MenuTreeParents(Nodes());
    for (size_t i = 0; i < items_.size(); ++i) {
        TVINSERTSTRUCTW ins{};
        ins.hParent = parents[i] >= 0 ? nodes_[static_cast<size_t>(parents[i])] : TVI_ROOT;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM;
        ins.item.pszText = const_cast<wchar_t*>(items_[i]->name.c_str());
        ins.item.lParam = static_cast<LPARAM>(i);
        nodes_[i] = TreeView_InsertItem(hwnd(), &ins);
    }
    // Every node starts open, so the operator sees every screen at once.
    ++programmatic_;
    for (HTREEITEM node : nodes_)
        if (TreeView_GetChild(hwnd(), node)) TreeView_Expand(hwnd(), node, TVE_EXPAND);
    --programmatic_;
    if (settings_.itemHeight > 0) TreeView_SetItemHeight(hwnd(), settings_.itemHeight);
    // Read back from the tree, so it holds the control's own height when the file gives none.
    itemHeight_ = TreeView_GetItemHeight(hwnd());
    // The width is the file's value when positive, else the selected picture's width (0 without
    // that picture).
    itemWidth_ =
        settings_.itemWidth > 0 ? settings_.itemWidth : PictureSize(pictures_.selected.get()).cx;
    ::ShowScrollBar(hwnd(), SB_HORZ, FALSE);
}

} // namespace kq
