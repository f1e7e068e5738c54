// The menu view's drawing in the tree's custom-draw stages, and the hover
// and press tracking with the mouse captured.
#include <windows.h>

#include <commctrl.h>

#include "views/util_expand_menu_view.h"

namespace kq {

// Built fresh for each paint, so the view height and font follow the window as it is now. The
// style only points to pictures_, which must outlive it.
MenuDrawStyle CUtilExpandMenuView::DrawStyle() const {
    MenuDrawStyle style;
    style.pictures = &pictures_;
    style.settings = settings_;
    style.itemWidth = itemWidth_;
    style.itemHeight = itemHeight_;
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    style.viewHeight = client.bottom;
    // Without a created view font, the stock GUI font's description is used.
    HFONT font = font_ ? font_.get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    ::GetObjectW(font, sizeof style.font, &style.font);
    return style;
}

MenuItemState CUtilExpandMenuView::StateOf(int index) const {
    MenuItemState s;
    // An index out of range, such as -1, gives an all-false state.
    if (index < 0 || index >= static_cast<int>(items_.size())) return s;
    s.current = index == current_;
    s.pressed = index == pressed_;
    s.hot = index == hot_;
    s.group = items_[static_cast<size_t>(index)]->IsGroup();
    // Expanded comes from the tree's own node state, so it follows expansions made by the control
    // itself.
    if (HTREEITEM node = NodeOf(index))
        s.expanded = (TreeView_GetItemState(hwnd(), node, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    return s;
}

MenuItemLook CUtilExpandMenuView::LookOf(int index) const {
    MenuItemLook look;
    if (index < 0 || index >= static_cast<int>(items_.size())) return look;
    const CMenuItem& item = *items_[static_cast<size_t>(index)];
    look.text = item.name;
    look.level = item.level;
    look.bold = item.bold;
    look.fontSize = item.fontSize;
    look.textColour = item.textColour;
    look.selectColour = item.selectColour;
    return look;
}

LRESULT CUtilExpandMenuView::OnNotify(NMHDR* hdr) {
    // Only this tree's notifications are handled; any other answers 0.
    if (!hdr || hdr->hwndFrom != hwnd()) return 0;
    switch (hdr->code) {
    case NM_CUSTOMDRAW:
        return OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(hdr));
    case TVN_SELCHANGINGW:
        return OnSelChanging(*reinterpret_cast<NMTREEVIEWW*>(hdr));
    case TVN_ITEMEXPANDINGW:
        return OnItemExpanding();
    case TVN_ITEMEXPANDEDW:
        OnItemExpanded();
        return 0;
    default:
        return 0;
    }
}

LRESULT CUtilExpandMenuView::OnCustomDraw(NMTVCUSTOMDRAW* cd) {
    switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
        // The background behind every item and below the last one.
        RECT client{};
        ::GetClientRect(hwnd(), &client);
        // Prepaint covers the whole client area with the background, then asks for a notification
        // per item.
        DrawMenuBackground(cd->nmcd.hdc, client, DrawStyle());
        return CDRF_NOTIFYITEMDRAW;
    }
    case CDDS_ITEMPREPAINT: {
        const int index = IndexOf(reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec));
        RECT row{};
        // When the tree gives no rectangle, the one in the notification is used. The row is then
        // widened to the full client width so the row's layers also cover the indentation.
        if (!TreeView_GetItemRect(hwnd(), reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec), &row,
                                  FALSE))
            row = cd->nmcd.rc;
        RECT client{};
        ::GetClientRect(hwnd(), &client);
        row.left = 0;
        row.right = client.right;
        if (index >= 0) DrawMenuItem(cd->nmcd.hdc, row, StateOf(index), LookOf(index), DrawStyle());
        // CDRF_SKIPDEFAULT keeps the tree from drawing over the row, even for a node that has no
        // index.
        return CDRF_SKIPDEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

int CUtilExpandMenuView::HitIndex(POINT at) const {
    TVHITTESTINFO hit{};
    hit.pt = at;
    HTREEITEM node = TreeView_HitTest(hwnd(), &hit);
    // Only hits on an item's row count (its text, indent, right side or button); empty space gives
    // -1.
    if (!node ||
        !(hit.flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT | TVHT_ONITEMBUTTON)))
        return -1;
    return IndexOf(node);
}

// Invalidates one full-width row. -1, or a node with no rectangle, does nothing. FALSE skips
// erasing, since the row repaints completely.
void CUtilExpandMenuView::RedrawIndex(int index) {
    HTREEITEM node = NodeOf(index);
    RECT row{};
    if (!node || !TreeView_GetItemRect(hwnd(), node, &row, FALSE)) return;
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    row.left = 0;
    row.right = client.right;
    ::InvalidateRect(hwnd(), &row, FALSE);
}

void CUtilExpandMenuView::OnMouseMove(WPARAM keys, POINT at) {
    if (locked_) return;
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    // Capture taken on entry lets a move off the view still arrive, and releasing it clears hover
    // and press through OnCaptureChanged.
    if (!::PtInRect(&client, at)) {
        // Left the view: letting go of the capture clears the indexes.
        if (capturing_) ::ReleaseCapture();
        return;
    }
    if (!capturing_) {
        ::SetCapture(hwnd());
        // capturing_ records whether SetCapture actually took effect.
        capturing_ = ::GetCapture() == hwnd();
    }
    const int index = HitIndex(at);
    // Moves within the entry already hot change nothing.
    if (index == hot_) return;
    const int oldHot = hot_, oldPressed = pressed_;
    hot_ = index;
    // Pressed follows the pointer only while the left button is held.
    pressed_ = (keys & MK_LBUTTON) ? index : -1;
    RedrawIndex(oldHot);
    RedrawIndex(oldPressed);
    RedrawIndex(index);
}

void CUtilExpandMenuView::OnLButtonDown(POINT at) {
    if (locked_) return;
    const int index = HitIndex(at);
    const int old = pressed_;
    pressed_ = index;
    hot_ = index;
    RedrawIndex(old);
    RedrawIndex(index);
}

void CUtilExpandMenuView::OnLButtonUp(POINT at) {
    if (locked_) return;
    const int index = HitIndex(at);
    const int pressed = pressed_;
    // Pressed is cleared before the click test, so the old row redraws without its pressed
    // picture.
    pressed_ = -1;
    RedrawIndex(pressed);
    // A click is a press and a release on the same entry; the tree's own
    // selection change then lets the plug-ins decide.
    if (index < 0 || index != pressed) return;
    // A group toggles. The current entry has its ancestors marked again. Any other entry goes
    // through the tree's selection change, where the switch can still be refused.
    if (items_[static_cast<size_t>(index)]->IsGroup())
        ToggleGroup(index);
    else if (index == current_)
        MarkAncestors(index, true);
    else
        TreeView_SelectItem(hwnd(), NodeOf(index));
    RedrawIndex(index);
}

void CUtilExpandMenuView::OnCaptureChanged(HWND gaining) {
    // Capture passing to any other window clears hot and pressed and redraws both rows.
    if (gaining == hwnd()) return;
    capturing_ = false;
    const int hot = hot_, pressed = pressed_;
    hot_ = pressed_ = -1;
    RedrawIndex(hot);
    RedrawIndex(pressed);
}

} // namespace kq
