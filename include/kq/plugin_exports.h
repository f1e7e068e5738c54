#pragma once
// The setting-screen plug-in contract: the entry points a plug-in module
// exports by name, what they receive and answer, the function codes the shell
// sends through FORMVIEWDLL_CallFunction and the requests the main frame
// routes to a menu entry. The shell's binding (plugin/) and every plug-in
// include this one header.
//
// Exports use the standard Windows calling convention (no decoration on
// x64: `extern "C" __declspec(dllexport)` gives the plain names below) and
// answer 32-bit results. Every argument that can carry an address is
// pointer-sized; every "window object" is a window handle (HWND).
//
// A plug-in module defines KQ_PLUGIN_MODULE before including this header:
// the exports are then declared here with dllexport, so a definition whose
// signature drifts from the contract fails to compile, and an optional
// export it leaves out simply is not exported.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kq/app_data.h"
#include "kq/main_frame.h"
#include "kq/plugin_data.h"

namespace kq {

// ------------------------------------------------------------ entry points
// X(name, result type, parameter list), in the order of the binding's entry
// table. The eight required ones first: a module lacking any is freed again.
#define KQ_PLUGIN_REQUIRED_EXPORTS(X)                                                              \
    /* 0 = ready; anything else drops the menu entry (the module is freed, no Finalize). */        \
    X(FORMVIEWDLL_Initialize, int32_t, (HWND mainFrame, HWND contentPane, kq::AppData * record))   \
    /* The last call the module receives. Result ignored. */                                       \
    X(FORMVIEWDLL_Finalize, int32_t, ())                                                           \
    /* The window of the plug-in's current view, or null; the host focuses it. */                  \
    X(FORMVIEWDLL_GetActiveView, HWND, ())                                                         \
    /* kq::kMenuStateLeave / kMenuStateEnter; -5 refuses a leave. */                               \
    X(FORMVIEWDLL_ChangeMenuState, int32_t, (int32_t state))                                       \
    /* Fills the plug-in's own block record (handed in zeroed). Result ignored. */                 \
    X(FORMVIEWDLL_GetPluginInfo, int32_t, (kq::PluginInfo * info))                                 \
    /* Reads the plug-in's settings from the printer; called on a worker thread. */                \
    X(FORMVIEWDLL_ReadPrinterSettings, int32_t, ())                                                \
    /* Writes the default image of a block the host just registered. Result ignored. */            \
    X(FORMVIEWDLL_SetDefaltDataToPluginDataMgr, int32_t, (int32_t blockId))                        \
    /* records null: set *count to the number of blocks depended on. Otherwise *count is */        \
    /* the capacity of records: fill at most that many, set *count to the number filled. */        \
    X(FORMVIEWDLL_GetDependPluginData, int32_t, (kq::PluginInfo * records, int32_t * count))

// The three optional ones; the binding accepts a module without them.
#define KQ_PLUGIN_OPTIONAL_EXPORTS(X)                                                              \
    /* Display name for a menu key. With no buffer (or one too small): *needed = the length */     \
    /* in characters with the NUL, answer -8. Otherwise copy the name with its NUL, answer 0. */   \
    X(FORMVIEWDLL_GetMenuName, int32_t,                                                            \
      (const wchar_t* key, int32_t keyLength, wchar_t* buffer, int32_t bufferLength,               \
       int32_t* needed))                                                                           \
    /* A function code of the table below; argument pointer-sized (65 takes a buffer). */          \
    X(FORMVIEWDLL_CallFunction, int32_t, (int32_t code, intptr_t argument))                        \
    /* -5 refuses to become the current screen; anything else accepts. */                          \
    X(FORMVIEWDLL_CheckMenuState, int32_t, ())

#define KQ_PLUGIN_EXPORTS(X)                                                                       \
    KQ_PLUGIN_REQUIRED_EXPORTS(X)                                                                  \
    KQ_PLUGIN_OPTIONAL_EXPORTS(X)

// PFN_<name>: the type the binding resolves each export to.
#define KQ_PLUGIN_PFN(name, result, params) using PFN_##name = result(__stdcall*) params;
KQ_PLUGIN_EXPORTS(KQ_PLUGIN_PFN)
#undef KQ_PLUGIN_PFN

inline constexpr int kPluginRequiredExports = 8;
inline constexpr int kPluginExportCount = 11;

// The export names in entry-table order (GetProcAddress takes 8-bit names).
inline constexpr const char* kPluginExportNames[kPluginExportCount] = {
#define KQ_PLUGIN_NAME(name, result, params) #name,
    KQ_PLUGIN_EXPORTS(KQ_PLUGIN_NAME)
#undef KQ_PLUGIN_NAME
};

// The main frame's menu list carries CallFunction with the same type.
static_assert(std::is_same_v<PFN_FORMVIEWDLL_CallFunction, PluginCallFunction>);

// ---------------------------------------------------- ChangeMenuState states
inline constexpr int32_t kMenuStateLeave = 1; // the screen is about to be left
inline constexpr int32_t kMenuStateEnter = 2; // the screen becomes the current one

// ----------------------------------------------- CallFunction function codes
// Sent by the shell. Any other code is the plug-in's own choice; a plug-in
// that does not handle a code answers kPluginNotHandled.
enum : int32_t {
    kFnShowQuery = 6,       // once after Initialize, selectable entries only; -8000 hides
    kFnBatchStep32 = 32,    // batch write steps (worker thread, GUI thread waits):
    kFnBatchStep33 = 33,    //   1 done, -9995 not handled, anything else stops
    kFnBatchStep34 = 34,    //   the sequence
    kFnBatchSupported = 35, // batch save pane start: 1 = supported (button shown)
    kFnBatchStep36 = 36,
    kFnBatchStep37 = 37,
    kFnCertificateStep = 38, // first batch step, certificate plug-in only; 1 ends early
    kFnBatchStep48 = 48,
    kFnRefresh = 49, // start mode 7 at menu start, message 2025, batch save pane start
    kFnConsent = 50, // message 2026; answer returned to the sender
    kFnBatchStep51 = 51,
    kFnBackupSource = 65, // argument: wchar_t[kBackupSourceChars]; fill with a path
};

// The batch write's step codes in the order the batch save view sends them
// (kFnCertificateStep first, to the certificate plug-in only).
inline constexpr int32_t kBatchStepCodes[] = {kFnBatchStep32, kFnBatchStep33, kFnBatchStep34,
                                              kFnBatchStep36, kFnBatchStep37, kFnBatchStep48,
                                              kFnBatchStep51};

// -------------------------------------------- requests routed by the frame
// kMsgRouteRequest's wParam: bits 8..15 item id, bits 0..7 function. Function
// kRequestMenuName is answered by the shell itself; every other function is
// the entry's CallFunction(function, argument).
inline constexpr int32_t kRequestMenuName = 1;
inline constexpr int kMenuNameChars = 256;     // function 1's buffer, NUL included
inline constexpr int kBackupSourceChars = 260; // function 65's buffer, NUL included
inline constexpr int kBackupSourceItemId = 2;  // the entry asked for the backup source

constexpr uint32_t MakeRequestCode(int32_t itemId, int32_t function) {
    return (static_cast<uint32_t>(itemId & 0xFF) << 8) | static_cast<uint32_t>(function & 0xFF);
}
constexpr int32_t RequestItemId(uint32_t code) {
    return static_cast<int32_t>((code >> 8) & 0xFF);
}
constexpr int32_t RequestFunction(uint32_t code) {
    return static_cast<int32_t>(code & 0xFF);
}
static_assert(MakeRequestCode(kBackupSourceItemId, kFnBackupSource) == 0x241);

// ------------------------------------------------------------------ results
inline constexpr int32_t kPluginReady = 0;          // Initialize
inline constexpr int32_t kPluginStepDone = 1;       // batch steps, 35, routed function 1
inline constexpr int32_t kPluginRefuse = -5;        // ChangeMenuState(1), CheckMenuState
inline constexpr int32_t kPluginNameTooSmall = -8;  // GetMenuName: *needed set
inline constexpr int32_t kPluginNameOk = 0;         // GetMenuName: the buffer holds the name
inline constexpr int32_t kPluginHide = -8000;       // answer to kFnShowQuery
inline constexpr int32_t kPluginNoBuffer = -5000;   // routed function 1 without a buffer
inline constexpr int32_t kPluginNotLoaded = -5002;  // the entry's module is not loaded
inline constexpr int32_t kPluginNotHandled = -9995; // entry point or menu entry missing
inline constexpr int32_t kBindingNotLoaded = -1;    // GetMenuName wrapper: no binding
inline constexpr int32_t kBindingNoMenuName = -7;   // GetMenuName wrapper: no export
static_assert(kPluginNotLoaded == kFrameNotLoaded && kPluginNotHandled == kFrameNoEntry);

// ------------------------------------------------------- the host's bounds
// What the host accepts from a plug-in: a GetMenuName needed length above
// kMaxMenuNameChars gives an empty name, a GetDependPluginData count above
// kMaxDependRecords is cut to it.
inline constexpr int32_t kMaxMenuNameChars = 1024; // NUL included
inline constexpr int32_t kMaxDependRecords = 256;

} // namespace kq

// ------------------------------------------------ the plug-in's declarations
#ifdef KQ_PLUGIN_MODULE
#define KQ_PLUGIN_DECLARE(name, result, params)                                                    \
    extern "C" __declspec(dllexport) result __stdcall name params;
KQ_PLUGIN_EXPORTS(KQ_PLUGIN_DECLARE)
#undef KQ_PLUGIN_DECLARE
#endif
