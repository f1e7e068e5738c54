#pragma once
// Small control helpers the setting screens share: controls that follow the
// pane's size (anchor_layout.h), list-view rows, combo-box items with values,
// a bold title.

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fw/gdi.h"
#include "standins/plugins/common/anchor_layout.h"

namespace kq::screens {

class AnchoredControls {
public:
    // Notes each control's rectangle as the template places it, in a client
    // area of the template's size (cx by cy dialog units); the dialog may
    // already have another size.
    void Capture(HWND dialog, int templateCx, int templateCy,
                 const std::vector<std::pair<int, uint8_t>>& controls);
    // Moves them for a client area of cx by cy.
    void Apply(HWND dialog, int cx, int cy) const;

private:
    struct Item {
        int id;
        uint8_t anchor;
        Box box;
    };
    std::vector<Item> items_;
    int cx0_ = 0, cy0_ = 0;
};

// Replaces the list's rows; each row's texts by column, its item data the row index.
void FillList(HWND list, const std::vector<std::vector<std::wstring>>& rows);
// Changes the texts of one row.
void SetListRow(HWND list, int row, const std::vector<std::wstring>& texts);
int SelectedListRow(HWND list);
void SelectListRow(HWND list, int row);

// Replaces a combo box's items (text, item data) and selects the item whose
// data is `selected` (none when no item has it).
void FillCombo(HWND combo, const std::vector<std::pair<uint32_t, std::wstring>>& items,
               uint32_t selected);
// Selects the item with that data; false when there is none.
bool SelectComboValue(HWND combo, uint32_t value);
// The data of the selected item; false when nothing is selected.
bool SelectedComboValue(HWND combo, uint32_t& value);

// A bold copy of the dialog's font for a title control (kept in `font`).
void MakeBold(HWND control, fw::Font& font);

} // namespace kq::screens
