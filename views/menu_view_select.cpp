// The menu view's selection: the plug-ins decide whether the screen changes;
// ancestors of the current entry are marked; groups open and close; the
// focus goes to the current screen; nothing changes while locked.
#include <windows.h>

#include <commctrl.h>

#include "views/util_expand_menu_view.h"

namespace kq {

std::vector<MenuNode> CUtilExpandMenuView::Nodes() const {
    std::vector<MenuNode> nodes;
    nodes.reserve(items_.size());
    for (const auto& item : items_)
        nodes.push_back({item->itemId, item->parentId, item->selectable});
    return nodes;
}

void CUtilExpandMenuView::SetLocked(bool locked) {
    locked_ = locked;
    if (!locked) return;
    // What the pointer showed is stale once the screen may not change.
    if (capturing_ && ::GetCapture() == hwnd()) ::ReleaseCapture();
    capturing_ = false;
    const int hot = hot_, pressed = pressed_;
    hot_ = pressed_ = -1;
    RedrawIndex(hot);
    RedrawIndex(pressed);
}

void CUtilExpandMenuView::Reselect(int index) {
    ++programmatic_;
    TreeView_SelectItem(hwnd(), NodeOf(index));
    --programmatic_;
}

LRESULT CUtilExpandMenuView::OnSelChanging(const NMTREEVIEWW& nm) {
    // Closing a group that holds the current screen moves the tree's
    // selection to the group; the current screen stays what it is.
    if (programmatic_ > 0 || toggling_ > 0) return FALSE;
    if (locked_) return TRUE;
    const int index = IndexOf(nm.itemNew.hItem);
    if (index < 0) return TRUE;
    if (items_[static_cast<size_t>(index)]->IsGroup()) {
        ToggleGroup(index);
        return TRUE;
    }
    if (index == current_) {
        MarkAncestors(index, true);
        return FALSE;
    }
    return SelectScreen(index) ? FALSE : TRUE;
}

bool CUtilExpandMenuView::SelectScreen(int index) {
    CMenuItem* old = current_ >= 0 ? items_[static_cast<size_t>(current_)].get() : nullptr;
    CMenuItem& next = *items_[static_cast<size_t>(index)];
    bool refused = old && old->Binding().ChangeMenuState(kMenuStateLeave) == kPluginRefuse;
    if (!refused && next.Binding().CheckMenuState() == kPluginRefuse) {
        refused = true;
        if (old) old->Binding().ChangeMenuState(kMenuStateEnter);
    }
    if (refused) {
        // The old node stays selected (the tree's change is refused).
        for (size_t i = 0; i < items_.size(); ++i)
            items_[i]->current = static_cast<int>(i) == current_;
        pressed_ = -1;
        ::InvalidateRect(hwnd(), nullptr, FALSE);
        return false;
    }
    pressed_ = -1;
    hot_ = index;
    if (old) {
        MarkAncestors(current_, false);
        old->current = false;
    }
    current_ = index;
    next.current = true;
    MarkAncestors(index, true);
    next.Binding().ChangeMenuState(kMenuStateEnter);
    ::InvalidateRect(hwnd(), nullptr, FALSE);
    return true;
}

void CUtilExpandMenuView::ToggleGroup(int index) {
    ++toggling_;
    TreeView_Expand(hwnd(), NodeOf(index), TVE_TOGGLE);
    --toggling_;
    // The current screen's node is selected again once it can be seen.
    HTREEITEM node = NodeOf(current_);
    if (!node || TreeView_GetSelection(hwnd()) == node) return;
    for (HTREEITEM up = TreeView_GetParent(hwnd(), node); up; up = TreeView_GetParent(hwnd(), up))
        if (!(TreeView_GetItemState(hwnd(), up, TVIS_EXPANDED) & TVIS_EXPANDED)) return;
    Reselect(current_);
}

void CUtilExpandMenuView::MarkAncestors(int index, bool mark) {
    if (index < 0) return;
    for (size_t at : MenuAncestors(Nodes(), static_cast<size_t>(index))) {
        CMenuItem& a = *items_[at];
        if ((a.bold == 1) == mark) continue; // already as wanted: pass over it
        a.bold = mark ? 1 : 0;
        a.fontSize += mark ? 1 : -1;
    }
}

LRESULT CUtilExpandMenuView::OnItemExpanding() {
    return locked_ && programmatic_ == 0 ? TRUE : FALSE;
}

void CUtilExpandMenuView::OnItemExpanded() {
    ::SendMessageW(hwnd(), WM_SETREDRAW, FALSE, 0);
    ::ShowScrollBar(hwnd(), SB_HORZ, FALSE);
    ::SendMessageW(hwnd(), WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CUtilExpandMenuView::OnSetFocus() {
    HWND target = nullptr;
    if (current_ >= 0) {
        HWND view = items_[static_cast<size_t>(current_)]->Binding().GetActiveView();
        if (view && ::IsWindow(view)) target = view;
    }
    if (!target && host_) target = host_->ContentPane();
    if (target && ::IsWindow(target)) ::SetFocus(target);
}

} // namespace kq
