#pragma once
// The message service (service type 3 of IRequestApp): every part of the
// shell and every plug-in shows its messages through it, with one common
// caption and a small set of message kinds.
//
// Slot order is a binary contract: destructor (two entries under GCC), Show.

#include <windows.h>

#include <cstdint>

namespace kq {

// Message kinds (second argument of Show). Any other value is used as the
// platform message-box style itself.
enum : uint32_t {
    kMsgInformation = 0x10000,  // information icon, OK
    kMsgWarning = 0x20000,      // warning icon, OK
    kMsgYesNoCancel = 0x30000,  // question icon, Yes / No / Cancel
    kMsgYesNo = 0x40000,        // question icon, Yes / No
    kMsgOkCancelInfo = 0x60000, // information icon, OK / Cancel
    kMsgInformation2 = 0x70000, // as kMsgInformation
    kMsgWarning2 = 0x80000,     // as kMsgWarning
};

class IMessageBox {
public:
    virtual ~IMessageBox() = default; // 0
    // Modal message box. A null caption takes the default caption; an empty
    // one is shown as it is. Returns the platform's answer (IDOK, IDYES, ...).
    virtual int Show(HWND owner, uint32_t kind, const wchar_t* text,
                     const wchar_t* caption) = 0; // 1
};

} // namespace kq
