/*
 * Moves the dialog's progress bar by sending each range and position change straight to the
 * control.
 */
#include "comm/progress_dlg.h"

#include <commctrl.h>

#include "res/resource.h"

namespace kq {

CProgressDlg::CProgressDlg() : fw::Dialog(IDD_COMM_STATE) {}

HWND CProgressDlg::ProgressBar() const noexcept {
    return Item(IDC_COMM_PROGRESS);
}

bool CProgressDlg::OnInitDialog() {
    // Reads the control's own range so that the bar starts at its low end.
    PBRANGE range{};
    ::SendMessageW(ProgressBar(), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    SetPos(range.iLow);
    return true;
}

// PBM_SETRANGE32 takes 32-bit bounds, with low in wParam and high in lParam.
void CProgressDlg::SetRange(int low, int high) const {
    ::SendMessageW(ProgressBar(), PBM_SETRANGE32, static_cast<WPARAM>(low), high);
}

void CProgressDlg::SetPos(int pos) const {
    ::SendMessageW(ProgressBar(), PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

int CProgressDlg::GetPos() const {
    return static_cast<int>(::SendMessageW(ProgressBar(), PBM_GETPOS, 0, 0));
}

} // namespace kq
