#pragma once
// A combo box that feeds its mouse moves to its own tooltip.

#include <string>

#include "fw/window.h"

namespace kq {

class CExComboBox : public fw::Window {
public:
    ~CExComboBox() override;
    // Creates the owned tooltip with one tool covering the combo box.
    bool CreateToolTip(const std::wstring& text);
    HWND ToolTip() const noexcept { return tooltip_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void DestroyToolTip() noexcept;

    HWND tooltip_ = nullptr;
    std::wstring text_;
};

} // namespace kq
