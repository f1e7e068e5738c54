/*
 * Shows the prompt with its mode's statics, with the caption taken from one of them and the last
 * password prefilled; OK stores the edit's text.
 */
#include "netcfg/input_password_dlg.h"

#include "kq/localize_manager.h"
#include "kq/request_app.h"
#include "netcfg/dialog_support.h"
#include "res/resource.h"

namespace kq {

namespace {

// Each row puts all six statics in either list, padding with 0, so no static keeps its template
// visibility.
struct ModeStatics {
    int shown[3];
    int hidden[4];
    int caption; // the static whose text becomes the window caption
};
// Zero ends a list.
constexpr ModeStatics kModes[] = {
    {{IDC_PW_TEXT2, IDC_PW_TEXT1, IDC_PW_TEXT6},
     {IDC_PW_TEXT4, IDC_PW_TEXT3, IDC_PW_TEXT5, 0},
     IDC_PW_TEXT1},
    {{IDC_PW_TEXT4, IDC_PW_TEXT3, 0},
     {IDC_PW_TEXT2, IDC_PW_TEXT1, IDC_PW_TEXT5, IDC_PW_TEXT6},
     IDC_PW_TEXT3},
    {{IDC_PW_TEXT4, IDC_PW_TEXT3, IDC_PW_TEXT5},
     {IDC_PW_TEXT2, IDC_PW_TEXT1, IDC_PW_TEXT6, 0},
     IDC_PW_TEXT3},
};

} // namespace

CInputPasswordDlg::CInputPasswordDlg() : fw::Dialog(IDD_INPUT_PASSWORD) {}

bool CInputPasswordDlg::OnInitDialog() {
    netcfg::dlg::PrepareScreen(app_, lang_);
    lang_.ApplyCaptions(hwnd());
    // A mode outside 0..2 falls back to row 1, the same as the default mode_.
    const ModeStatics& m = kModes[mode_ >= 0 && mode_ <= 2 ? mode_ : 1];
    for (int id : m.shown)
        if (id) ::ShowWindow(Item(id), SW_SHOW);
    for (int id : m.hidden)
        if (id) ::ShowWindow(Item(id), SW_HIDE);
    // The title takes whatever text the static holds after ApplyCaptions has run.
    SetText(netcfg::dlg::ItemText(hwnd(), m.caption).c_str());
    ::SetDlgItemTextW(hwnd(), IDC_PW_EDIT, password_.c_str());
    return true;
}

void CInputPasswordDlg::OnOK() {
    password_ = netcfg::dlg::ItemText(hwnd(), IDC_PW_EDIT);
    EndDialog(IDOK);
}

} // namespace kq
