// The FORMVIEWDLL_ entry points of a setting-screen module, forwarding to the
// module's one screen controller (plugin_module.h). Compiled into each module
// (a static library would leave the exports out).
//
// No exception leaves a module: an entry point that fails answers what the
// shell takes as failure or as "nothing done". The controller lives from a
// successful Initialize to Finalize; a second Initialize while it lives (a
// menu naming the module twice) is refused, so that entry is dropped and only
// the first is finalised.

#define KQ_PLUGIN_MODULE
#include "kq/plugin_exports.h"

#include <memory>

#include "base/text.h"
#include "base/trace.h"
#include "standins/plugins/common/plugin_module.h"
#include "views/form_rules.h"

using namespace kq;
using namespace kq::screens;

namespace {

std::unique_ptr<CPluginScreen> gScreen;

template <class R, class F> R Guarded(const char* where, R failure, F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        Trace(L"plug-in fault in " + Utf8ToWide(where));
        return failure;
    }
}

} // namespace

extern "C" int32_t __stdcall FORMVIEWDLL_Initialize(HWND mainFrame, HWND contentPane,
                                                    AppData* record) {
    return Guarded("Initialize", int32_t{-1}, [&]() -> int32_t {
        if (gScreen) return kOpAlreadyInitialized;
        auto screen = MakePluginScreen();
        const int32_t rc = screen->Initialize(mainFrame, contentPane, record);
        if (rc != 0) return rc;
        gScreen = std::move(screen);
        return kPluginReady;
    });
}

extern "C" int32_t __stdcall FORMVIEWDLL_Finalize() {
    return Guarded("Finalize", int32_t{0}, []() -> int32_t {
        gScreen.reset();
        return 0;
    });
}

extern "C" HWND __stdcall FORMVIEWDLL_GetActiveView() {
    return Guarded("GetActiveView", HWND{},
                   [] { return gScreen ? gScreen->ActiveView() : nullptr; });
}

extern "C" int32_t __stdcall FORMVIEWDLL_ChangeMenuState(int32_t state) {
    return Guarded("ChangeMenuState", int32_t{0},
                   [&] { return gScreen ? gScreen->ChangeMenuState(state) : 0; });
}

extern "C" int32_t __stdcall FORMVIEWDLL_GetPluginInfo(PluginInfo* info) {
    return Guarded("GetPluginInfo", int32_t{0}, [&]() -> int32_t {
        if (info) *info = PluginBlock();
        return 0;
    });
}

extern "C" int32_t __stdcall FORMVIEWDLL_ReadPrinterSettings() {
    return Guarded("ReadPrinterSettings", kPluginNotLoaded,
                   [] { return gScreen ? gScreen->ReadPrinterSettings() : kPluginNotLoaded; });
}

extern "C" int32_t __stdcall FORMVIEWDLL_SetDefaltDataToPluginDataMgr(int32_t blockId) {
    return Guarded("SetDefaltDataToPluginDataMgr", int32_t{0}, [&]() -> int32_t {
        if (gScreen) gScreen->SetDefaultData(blockId);
        return 0;
    });
}

extern "C" int32_t __stdcall FORMVIEWDLL_GetDependPluginData(PluginInfo*, int32_t* count) {
    return Guarded("GetDependPluginData", int32_t{0}, [&]() -> int32_t {
        if (count) *count = 0; // our screens keep their own blocks only
        return 0;
    });
}

extern "C" int32_t __stdcall FORMVIEWDLL_GetMenuName(const wchar_t* key, int32_t keyLength,
                                                     wchar_t* buffer, int32_t bufferLength,
                                                     int32_t* needed) {
    return Guarded("GetMenuName", kPluginNameTooSmall, [&]() -> int32_t {
        if (!gScreen) {
            if (needed) *needed = 1;
            if (!buffer || bufferLength < 1) return kPluginNameTooSmall;
            buffer[0] = L'\0';
            return kPluginNameOk;
        }
        return gScreen->GetMenuName(key, keyLength, buffer, bufferLength, needed);
    });
}

extern "C" int32_t __stdcall FORMVIEWDLL_CallFunction(int32_t code, intptr_t argument) {
    return Guarded("CallFunction", kPluginNotHandled, [&] {
        return gScreen ? gScreen->CallFunction(code, argument) : kPluginNotHandled;
    });
}

extern "C" int32_t __stdcall FORMVIEWDLL_CheckMenuState() {
    return Guarded("CheckMenuState", int32_t{0},
                   [] { return gScreen ? gScreen->CheckMenuState() : 0; });
}
