/*
 * Win32 helpers for the screens' dialogs and controls. AnchoredControls records each listed
 * control's rectangle against the dialog's design size in Capture; Apply then moves them together
 * for a new size through Anchored, so Capture must come first. The list-view helpers build rows
 * with the row index as item data and set every column's text. The combo helpers keep each entry's
 * number as item data, so selection is by value rather than by text. MakeBold gives a control a
 * larger bold copy of its own font.
 */
#include "standins/plugins/common/screen_controls.h"

#include <commctrl.h>

namespace kq::screens {

void AnchoredControls::Capture(HWND dialog, int templateCx, int templateCy,
                               const std::vector<std::pair<int, uint8_t>>& controls) {
    // The template size in dialog units becomes pixels; Apply measures every move against this
    // base.
    RECT design{0, 0, templateCx, templateCy};
    ::MapDialogRect(dialog, &design);
    cx0_ = design.right;
    cy0_ = design.bottom;
    items_.clear();
    for (const auto& [id, anchor] : controls) {
        HWND control = ::GetDlgItem(dialog, id);
        // Ids with no control are left out, so Apply never moves them.
        if (!control) continue;
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        items_.push_back({id, anchor, Box{r.left, r.top, r.right, r.bottom}});
    }
}

void AnchoredControls::Apply(HWND dialog, int cx, int cy) const {
    if (items_.empty()) return;
    // One deferred batch moves every control together; when the handle becomes null, later
    // controls are skipped and the batch is not ended.
    HDWP defer = ::BeginDeferWindowPos(static_cast<int>(items_.size()));
    for (const Item& item : items_) {
        HWND control = ::GetDlgItem(dialog, item.id);
        if (!control || !defer) continue;
        const Box b = Anchored(item.box, cx0_, cy0_, cx, cy, item.anchor);
        defer = ::DeferWindowPos(defer, control, nullptr, b.left, b.top, b.right - b.left,
                                 b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (defer) ::EndDeferWindowPos(defer);
    ::InvalidateRect(dialog, nullptr, TRUE);
}

// Redraw is off while rebuilding so the list is not repainted per row; each row is inserted with
// its first text and its index as lParam, then SetListRow sets every column, column 0 again
// included. An empty row gets "".
void FillList(HWND list, const std::vector<std::vector<std::wstring>>& rows) {
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(r);
        item.pszText = const_cast<wchar_t*>(rows[r].empty() ? L"" : rows[r][0].c_str());
        item.lParam = static_cast<LPARAM>(r);
        ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        SetListRow(list, static_cast<int>(r), rows[r]);
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void SetListRow(HWND list, int row, const std::vector<std::wstring>& texts) {
    for (std::size_t c = 0; c < texts.size(); ++c) {
        LVITEMW item{};
        item.iSubItem = static_cast<int>(c);
        item.pszText = const_cast<wchar_t*>(texts[c].c_str());
        ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&item));
    }
}

int SelectedListRow(HWND list) {
    // Starting at -1 searches from the top; -1 comes back when nothing is selected.
    return static_cast<int>(
        ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void SelectListRow(HWND list, int row) {
    // Only this row's state changes, so in a multi-select list other selections stay.
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    ::SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void FillCombo(HWND combo, const std::vector<std::pair<uint32_t, std::wstring>>& items,
               uint32_t selected) {
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const auto& [value, text] : items) {
        const LRESULT at =
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The item data goes to the index CB_ADDSTRING returns, which a sorted combo may place
        // anywhere; a negative index means the text was not added, and it is skipped.
        if (at >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
    }
    // When selected is not among the values, the selection is cleared.
    if (!SelectComboValue(combo, selected))
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

bool SelectComboValue(HWND combo, uint32_t value) {
    const LRESULT n = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    // The first item with the value is selected; later ones with the same value are never reached.
    for (LRESULT i = 0; i < n; ++i) {
        if (static_cast<uint32_t>(
                ::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
            ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return true;
        }
    }
    return false;
}

bool SelectedComboValue(HWND combo, uint32_t& value) {
    const LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // With nothing selected CB_GETCURSEL gives -1 and value is left as it was.
    if (at < 0) return false;
    value =
        static_cast<uint32_t>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    return true;
}

void MakeBold(HWND control, fw::Font& font) {
    HFONT base = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    if (!base || !::GetObjectW(base, sizeof lf, &lf)) return;
    lf.lfWeight = FW_BOLD;
    // A quarter taller with the sign kept: -12 becomes -15.
    lf.lfHeight = lf.lfHeight * 5 / 4;
    // WM_SETFONT does not take the font over, so the caller's font object must outlive the
    // control's use of it.
    font = fw::Font(::CreateFontIndirectW(&lf));
    if (font) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
}

} // namespace kq::screens
