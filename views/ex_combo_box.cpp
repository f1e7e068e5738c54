/*
 * Gives a combo box a tooltip of its own. CreateToolTip makes a topmost tooltip window owned by
 * the combo box and registers the combo box as its one tool; WindowProc relays each mouse move to
 * it. The tooltip is destroyed on WM_DESTROY, on the next CreateToolTip or in the destructor, and
 * a later destroy then does nothing.
 */
#include "views/ex_combo_box.h"

#include <commctrl.h>

namespace kq {

CExComboBox::~CExComboBox() {
    DestroyToolTip();
}

bool CExComboBox::CreateToolTip(const std::wstring& text) {
    if (!hwnd()) return false;
    DestroyToolTip();
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(),
                                 nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return false;
    text_ = text;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // With TTF_IDISHWND the tool id is the combo box's window handle, so the tool covers the whole
    // combo box.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = ::GetParent(hwnd());
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd());
    ti.lpszText = text_.data();
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    return true;
}

void CExComboBox::DestroyToolTip() noexcept {
    if (tooltip_) ::DestroyWindow(tooltip_);
    tooltip_ = nullptr;
}

LRESULT CExComboBox::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MOUSEMOVE:
        // The tooltip gets no mouse messages of its own here, so without this relay it would not
        // show.
        if (tooltip_) {
            MSG m{};
            m.hwnd = hwnd();
            m.message = msg;
            m.wParam = wp;
            m.lParam = lp;
            m.time = static_cast<DWORD>(::GetMessageTime());
            ::SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
        }
        break;
    case WM_DESTROY:
        DestroyToolTip();
        break;
    default:
        break;
    }
    return Default(msg, wp, lp);
}

} // namespace kq
