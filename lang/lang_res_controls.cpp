// The language manager's dialog operations: captions, combo-box items and
// list-view columns from the loaded tables. Missing controls, controls of
// another class and failed insertions are passed over; the rest still apply.
#include "lang/lang_res_mgr.h"

#include <commctrl.h>

#include <iterator>

namespace {
// Capacity, in wide characters, of the buffer that receives a column's current header text.
constexpr int kColumnTextMax = 260;

int ColumnFormat(int alignment) {
    switch (alignment) {
    case 1:
        return LVCFMT_CENTER;
    case 2:
        return LVCFMT_RIGHT;
    default:
        return LVCFMT_LEFT;
    }
}
} // namespace

void CLangResMgr::ApplyCaptions(HWND dialog) const {
    if (!dialog) return;
    for (const auto& [id, entry] : captions_) { // ascending id
        // Ids with no child in this dialog are skipped, and a caption goes to a control of any
        // class.
        if (HWND control = GetDlgItem(dialog, id)) SetWindowTextW(control, entry.text.c_str());
    }
}

void CLangResMgr::FillComboBoxes(HWND dialog) const {
    if (!dialog) return;
    for (const auto& [id, entry] : comboItems_) { // ascending id, then file order
        HWND combo = GetDlgItem(dialog, id);
        // IsTargetControl accepts only a child whose window class is exactly "ComboBox".
        if (!combo || !entry.IsTargetControl(dialog)) continue;
        LRESULT index =
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text.c_str()));
        if (index == CB_ERR || index == CB_ERRSPACE) continue;
        // The item data goes to the index that CB_ADDSTRING returned, which for a sorted combo box
        // need not be the last position. An empty value part stores -1.
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index),
                     static_cast<LPARAM>(entry.itemValue));
    }
}

void CLangResMgr::ApplyListColumns(HWND dialog) const {
    if (!dialog) return;
    for (const auto& [id, entry] : listColumns_) {
        HWND list = GetDlgItem(dialog, id);
        if (!list || !entry.IsTargetControl(dialog)) continue;
        const int format = ColumnFormat(entry.alignment);
        std::wstring text = entry.text;
        wchar_t current[kColumnTextMax] = {};
        LVCOLUMNW col{};
        // Reading every field first lets the set below keep subitem, image and order, while it
        // replaces only text, width and alignment.
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM | LVCF_IMAGE | LVCF_ORDER;
        col.pszText = current;
        col.cchTextMax = kColumnTextMax;
        if (SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(entry.column),
                         reinterpret_cast<LPARAM>(&col))) {
            col.pszText = text.data();
            if (entry.width != -1) col.cx = entry.width;
            // Only the justification bits change: LVCFMT_LEFT | LVCFMT_IMAGE with alignment 2
            // becomes LVCFMT_RIGHT | LVCFMT_IMAGE.
            col.fmt = (col.fmt & ~LVCFMT_JUSTIFYMASK) | format;
            SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(entry.column),
                         reinterpret_cast<LPARAM>(&col));
        } else {
            // A failed get is taken to mean there is no such column, so one is inserted at the
            // entry's column index.
            LVCOLUMNW add{};
            add.mask = LVCF_FMT | LVCF_TEXT;
            add.fmt = format;
            add.pszText = text.data();
            if (entry.width != -1) {
                add.mask |= LVCF_WIDTH;
                add.cx = entry.width;
            }
            SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(entry.column),
                         reinterpret_cast<LPARAM>(&add));
        }
    }
}

std::wstring CLangResMgr::GetComboItemText(int controlId, int itemValue) const {
    for (auto [it, end] = comboItems_.equal_range(controlId); it != end; ++it) {
        // The first match in file order wins. An empty result cannot be told apart from an empty
        // stored text.
        if (it->second.itemValue == itemValue) return it->second.text;
    }
    return {};
}

std::wstring CLangResMgr::GetComboItemTextAt(int controlId, int n) const {
    if (n < 1) return {};
    auto [it, end] = comboItems_.equal_range(controlId);
    // Positions count from 1 among this control's lines, in file order.
    for (int i = 1; it != end; ++it, ++i) {
        if (i == n) return it->second.text;
    }
    return {};
}
