#pragma once
// Talking to the main window: the private messages that setting views,
// plug-ins and the panes send the main frame (and the communication dialog),
// and the records those messages carry. Plug-in modules include this header
// as the shell does.
//
// The program is 64-bit: every parameter that carries an address is
// pointer-sized, and every "window object" is a window handle (HWND), never
// a pointer to an object of some module's user-interface library.
//
// Records keep their fields' order; their sizes and offsets are asserted
// below and listed in docs/abi.md.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace kq {

// ---------------------------------------------------------------- messages
// All are sent (SendMessage) unless noted. "Frame" is the main window.

// Frame: wParam service type (kq/request_app.h), lParam void** that receives
// the service object; answers 0.
inline constexpr UINT kMsgServiceRequest = WM_APP + 100;

// Frame: opens the communication dialog, hidden. wParam owner window (HWND)
// or 0 for the frame. Answers the dialog's HWND, 0 when a dialog exists.
inline constexpr UINT kMsgOpenCommDialog = WM_USER + 100;
// Frame: runs the communication dialog modally until the worker has ended.
// wParam CommWaitRecord*, lParam window to disable (HWND) or 0 for the frame.
// Answers 0 after the dialog closed, -1 when no dialog was opened first.
inline constexpr UINT kMsgCommWait = WM_USER + 101;
// Dialog (sent by the frame): start the timers.
inline constexpr UINT kMsgCommTimerStart = WM_USER + 102;
// Dialog: wParam progress 0..100. Answers 0 when taken, -1 when lower than
// the value shown (ignored). Workers post it; it never blocks them.
inline constexpr UINT kMsgCommProgress = WM_USER + 103;

// Frame, passed on to the status view with the same parameters.
inline constexpr UINT kMsgStatusRefresh = WM_USER + 200;       // posted on; labels
inline constexpr UINT kMsgStatusQuery = WM_USER + 201;         // wParam int32_t* error type
inline constexpr UINT kMsgStatusLoadSettings = WM_USER + 202;  // read every printer setting
inline constexpr UINT kMsgStatusEvaluationOff = WM_USER + 203; // status evaluation off
inline constexpr UINT kMsgStatusEvaluationOn = WM_USER + 206;  // status evaluation on
inline constexpr UINT kMsgStatusErrorQuery = WM_USER + 209;    // wParam int32_t*, lParam uint8_t*
inline constexpr UINT kMsgStatusSecondValue = WM_USER + 210;   // lParam int32_t*

// Frame: the state of the printer information read (the status strip's),
// for the screen that shows its results. wParam a window that is posted
// kMsgPrinterInfoChanged after every read from now on (0: none; a window is
// taken once and dropped when it is gone); lParam PrinterInfoState* to fill.
// Answers 1 when filled, 0 without a status strip or record (the record is
// then left as it was).
inline constexpr UINT kMsgPrinterInfoQuery = WM_USER + 211;
// Posted after every printer information read, by the status strip to the
// frame and by the frame to the windows named by kMsgPrinterInfoQuery:
// wParam the number of reads ended in this run, lParam the read's result.
inline constexpr UINT kMsgPrinterInfoChanged = WM_USER + 212;

// Frame: request to a menu entry. wParam code: bits 8..15 item id, bits 0..7
// function; lParam the argument (pointer-sized: function 1 and 65 take a
// buffer). Answers the entry's result, -9995 without a menu view or entry.
inline constexpr UINT kMsgRouteRequest = WM_USER + 500;
// Frame: CallFunction(49, 0) of the current menu entry; answers 0.
inline constexpr UINT kMsgCurrentRefresh = WM_USER + 1001;
// Frame: CallFunction(50, 0) of the current menu entry: 1 without a current
// (or with an empty) entry, -5002 module not loaded, -9995 no CallFunction.
inline constexpr UINT kMsgCurrentConsent = WM_USER + 1002;
// Frame: lParam const MenuList** that receives the menu list; answers 0.
inline constexpr UINT kMsgGetMenuList = WM_USER + 1003;
// Frame, batch save strip: lParam mask ORed into the changed mask, changed
// byte set; answers 0.
inline constexpr UINT kMsgSettingsChanged = WM_USER + 2001;
// Frame, batch save strip: changed byte and mask cleared; answers 0.
inline constexpr UINT kMsgSettingsWritten = WM_USER + 2002;
// Frame: answers the batch save strip's changed byte.
inline constexpr UINT kMsgSettingsChangedQuery = WM_USER + 2003;
// Frame: wParam 1 enables, 0 disables the batch save button; answers 1.
inline constexpr UINT kMsgBatchSaveButton = WM_USER + 2004;

// ------------------------------------------------------- the wait record
// What a view hands the frame with kMsgCommWait. The frame and the dialog
// read the two handles through the addresses at every poll.
struct CommWaitRecord {
    HANDLE* thread;        // address of the worker's thread handle
    HANDLE* event;         // address of the manual-reset progress event
    int32_t animationKind; // 2 plays animation 149, anything else 148
    int32_t delayMs;       // before the dialog shows; the views pass 1
};
static_assert(sizeof(void*) == 8, "64-bit layout");
static_assert(sizeof(CommWaitRecord) == 24);
static_assert(offsetof(CommWaitRecord, thread) == 0);
static_assert(offsetof(CommWaitRecord, event) == 8);
static_assert(offsetof(CommWaitRecord, animationKind) == 16);
static_assert(offsetof(CommWaitRecord, delayMs) == 20);

// ------------------------------------------- the printer information state
// What kMsgPrinterInfoQuery fills. The identity itself is in the printer
// information block (kq/plugin_data.h, block 0x10001); this says whether the
// block holds what a read of this run found, and why not.
inline constexpr int32_t kPrinterInfoNoError = -1;
inline constexpr int32_t kPrinterInfoOtherModel = 0;  // the printer is no model of this utility
inline constexpr int32_t kPrinterInfoNoProduct = 1;   // the printer gave no product name
inline constexpr int32_t kPrinterInfoItemFailed = 2;  // a screen could not read its settings
inline constexpr int32_t kPrinterInfoNotRead = -6001; // result after error 0 or 1
inline constexpr int32_t kPrinterInfoNoLibrary = -24; // PrtInfMgrDLL.dll missing or incomplete

struct PrinterInfoState {
    int32_t reads;   // reads ended in this run; 0: the block holds what the setting file brought
    int32_t result;  // the last read's result: 1 the block holds what it found; else a failure
    int32_t error;   // the message the last read showed: kPrinterInfoNoError, or 0, 1, 2 above
    int32_t running; // 1 while a read runs
};
static_assert(sizeof(PrinterInfoState) == 16);
static_assert(offsetof(PrinterInfoState, reads) == 0);
static_assert(offsetof(PrinterInfoState, result) == 4);
static_assert(offsetof(PrinterInfoState, error) == 8);
static_assert(offsetof(PrinterInfoState, running) == 12);

// -------------------------------------------------------- the menu list
// The plug-in entry point FORMVIEWDLL_CallFunction: function code and an
// argument that may carry an address (a buffer), so it is pointer-sized.
using PluginCallFunction = int32_t(__stdcall*)(int32_t code, intptr_t argument);

inline constexpr int kMenuModuleNameLen = 260;

// One shown menu entry, in menu order.
struct MenuListEntry {
    int32_t itemId;
    int32_t loaded;                         // 1: the entry's module is loaded and bound
    PluginCallFunction callFunction;        // null: not loaded, or no FORMVIEWDLL_CallFunction
    wchar_t moduleName[kMenuModuleNameLen]; // as in the menu definition; empty for none
};
static_assert(sizeof(MenuListEntry) == 536);
static_assert(offsetof(MenuListEntry, itemId) == 0);
static_assert(offsetof(MenuListEntry, loaded) == 4);
static_assert(offsetof(MenuListEntry, callFunction) == 8);
static_assert(offsetof(MenuListEntry, moduleName) == 16);

// The menu view's list of shown entries. It belongs to the menu view and
// stays valid while the main window exists; receivers only read it.
struct MenuList {
    int32_t count;
    int32_t reserved; // 0
    const MenuListEntry* entries;
};
static_assert(sizeof(MenuList) == 16);
static_assert(offsetof(MenuList, count) == 0);
static_assert(offsetof(MenuList, reserved) == 4);
static_assert(offsetof(MenuList, entries) == 8);

// Result codes of the frame's requests.
inline constexpr int32_t kFrameNoEntry = -9995;   // no menu view, entry or entry point
inline constexpr int32_t kFrameNotLoaded = -5002; // the entry's module is not loaded
inline constexpr int32_t kFrameNoDialog = -1;     // kMsgCommWait without a dialog

} // namespace kq
