#pragma once
// A small window with a progress bar that its owner moves (the printer
// selection dialog shows it while it loads the printer's information).

#include "fw/dialog.h"

namespace kq {

class CProgressDlg : public fw::Dialog {
public:
    CProgressDlg();
    HWND ProgressBar() const noexcept;
    void SetRange(int low, int high) const;
    void SetPos(int pos) const;
    int GetPos() const;

protected:
    bool OnInitDialog() override;
};

} // namespace kq
