/*
 * Maps message kinds onto platform message box styles and fills in a missing text or caption
 * before the request goes to the sink.
 */
#include "app/message_box.h"

namespace kq {

// Kinds not listed pass through unchanged, so a caller may give MB_ style flags directly.
UINT MessageBoxStyle(uint32_t kind) noexcept {
    switch (kind) {
    case kMsgInformation:
    case kMsgInformation2:
        return MB_ICONINFORMATION | MB_OK;
    case kMsgWarning:
    case kMsgWarning2:
        return MB_ICONWARNING | MB_OK;
    case kMsgYesNoCancel:
        return MB_ICONQUESTION | MB_YESNOCANCEL;
    case kMsgYesNo:
        return MB_ICONQUESTION | MB_YESNO;
    case kMsgOkCancelInfo:
        return MB_ICONINFORMATION | MB_OKCANCEL;
    default:
        return kind;
    }
}

int CMessageBox::Show(HWND owner, uint32_t kind, const wchar_t* text, const wchar_t* caption) {
    // A null caption takes the default caption, and a null text becomes an empty string.
    const wchar_t* shown = caption != nullptr ? caption : defaultCaption_.c_str();
    return sink_->Show(owner, text != nullptr ? text : L"", shown, MessageBoxStyle(kind));
}

} // namespace kq
