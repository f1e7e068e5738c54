#pragma once
// The about box: the application icon, product, version and copyright lines
// of its template, and an OK button.

#include "res/resource.h"
#include "fw/dialog.h"

namespace kq {

class CAboutDlg : public fw::Dialog {
public:
    static constexpr UINT kAboutCommand = 0xE140;
    CAboutDlg() noexcept : fw::Dialog(IDD_ABOUTBOX) {}
};

} // namespace kq
