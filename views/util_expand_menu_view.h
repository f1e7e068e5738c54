#pragma once
// The menu tree: the left pane of the main window. It reads the menu
// definition file of the start mode, loads the plug-in of every entry,
// builds an owner-drawn tree control (SysTreeView32) and turns a click on an
// entry into a change of the current setting screen, which the plug-ins may
// refuse. The main frame places it (IMenuPane), routes requests to it and
// locks it while a printer operation runs.
//
// The work is spread over util_expand_menu_view.cpp (window, pane
// operations, end), menu_view_start.cpp (reading, loading, building),
// menu_view_select.cpp (selection, ancestors, expansion, focus, lock) and
// menu_view_paint.cpp (custom draw, hover and press tracking).

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "fw/gdi.h"
#include "fw/window.h"
#include "lang/lang_res_mgr.h"
#include "plugin/menu_item.h"
#include "views/menu_definition.h"
#include "views/menu_draw.h"
#include "views/panes.h"

namespace kq {

class CCommStateDlg;

class CUtilExpandMenuView : public fw::Window, public IMenuPane {
public:
    static constexpr wchar_t kScreen[] = L"MENU_ITEM";
    static constexpr int kLoadingText = 99; // screen string of the progress dialog's title

    explicit CUtilExpandMenuView(const PaneContext& ctx);
    ~CUtilExpandMenuView() override;

    // IPane
    HWND Window() const override { return hwnd(); }
    void OnInitialUpdate() override;
    // IMenuPane
    void SetLocked(bool locked) override;
    bool Locked() const override { return locked_; }
    int32_t RouteRequest(int32_t itemId, int32_t function, intptr_t argument) override;
    int32_t CallCurrent(int32_t code, intptr_t argument) override;
    int32_t ChangeCurrentState(int32_t state) override;
    const MenuList* Menu() const override { return &menuList_; }
    std::vector<PrinterSettingsReader> PrinterSettingsReaders() const override;
    void ReleasePlugins() override;

    // What tests and the picture command look at.
    const MenuItems& Items() const noexcept { return items_; }
    const MenuItems& HiddenItems() const noexcept { return hidden_; }
    int CurrentIndex() const noexcept { return current_; }
    int HotIndex() const noexcept { return hot_; }
    int PressedIndex() const noexcept { return pressed_; }
    bool Capturing() const noexcept { return capturing_; }
    HTREEITEM NodeOf(int index) const;
    int IndexOf(HTREEITEM node) const;
    const std::wstring& MenuFile() const noexcept { return menuFile_; }
    const MenuSettings& Settings() const noexcept { return settings_; }
    HFONT ViewFont() const noexcept { return font_.get(); }
    int ItemHeight() const noexcept { return itemHeight_; }
    int ItemWidth() const noexcept { return itemWidth_; }
    // The style every item is drawn with, and one item's state and look.
    MenuDrawStyle DrawStyle() const;
    MenuItemState StateOf(int index) const;
    MenuItemLook LookOf(int index) const;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // menu_view_start.cpp
    bool PrepareTexts();
    void LoadMenu(HWND frame);
    void ReadEntries(const IProfileSource& file, CCommStateDlg* progress);
    void ReadEntry(const IProfileSource& file, const std::wstring& section);
    void Prune();
    void BuildTree();
    void CreateViewFont();
    void ApplyTitle(const MenuTitle& title);
    void PublishMenuList();
    std::wstring AppFolder() const;
    // menu_view_select.cpp
    LRESULT OnSelChanging(const NMTREEVIEWW& nm);
    bool SelectScreen(int index);
    void MarkAncestors(int index, bool mark);
    void Reselect(int index);
    void ToggleGroup(int index);
    LRESULT OnItemExpanding();
    void OnItemExpanded();
    void OnSetFocus();
    std::vector<MenuNode> Nodes() const;
    // menu_view_paint.cpp
    LRESULT OnNotify(NMHDR* hdr);
    LRESULT OnCustomDraw(NMTVCUSTOMDRAW* cd);
    void OnMouseMove(WPARAM keys, POINT at);
    void OnLButtonDown(POINT at);
    void OnLButtonUp(POINT at);
    void OnCaptureChanged(HWND gaining);
    int HitIndex(POINT at) const;
    void RedrawIndex(int index);

    IMainFrameHost* host_;
    AppData* record_;
    CLangResMgr lang_; // "MENU_ITEM"
    MenuItems items_;  // shown entries, in file order after pruning
    MenuItems hidden_; // entries whose plug-in asked not to be shown
    std::vector<HTREEITEM> nodes_;
    std::vector<MenuListEntry> listEntries_;
    MenuList menuList_{0, 0, nullptr};
    int current_ = -1;
    int hot_ = -1;
    int pressed_ = -1;
    bool capturing_ = false;
    bool locked_ = false;
    bool started_ = false;
    int programmatic_ = 0; // selections the view makes itself are not decided again
    int toggling_ = 0;     // a group is opening or closing
    MenuSettings settings_;
    std::wstring menuFile_;
    int itemHeight_ = 0;
    int itemWidth_ = 0;
    MenuPictures pictures_;
    fw::Font font_;
    std::wstring faceName_;
};

std::unique_ptr<IMenuPane> MakeMenuView(const PaneContext& ctx);

} // namespace kq
