#pragma once
// One menu entry: what the menu definition says about it (read by the menu
// view, views/menu_definition.h) and the binding of its plug-in module.
//
// Life of the module, per entry (two entries naming the same module each
// load it, initialise it and finalise it: the platform counts the loads, so
// the module stays mapped until the last entry has let it go, but the
// plug-in sees Initialize and Finalize once per entry):
// - LoadPlugin loads and binds the module and calls Initialize; when
//   Initialize refuses, the module is freed at once, without Finalize.
// - Release (also the destructor) calls Finalize when Initialize succeeded,
//   then frees the module: every successful Initialize is paired with one
//   Finalize, whichever list the entry ends in or when it is dropped.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kq/plugin_data.h"
#include "plugin/menu_dll_proc.h"

namespace kq {

inline constexpr int kMenuModuleNameMax = 259; // characters

class CMenuItem {
public:
    CMenuItem() = default;
    ~CMenuItem() { Release(); }
    CMenuItem(const CMenuItem&) = delete;
    CMenuItem& operator=(const CMenuItem&) = delete;

    // The menu definition's fields.
    int32_t itemId = 0;
    int32_t selectable = 0; // 1 opens a screen; 0 a group
    int32_t parentId = 0;   // 0 top level
    std::wstring moduleName;
    int32_t bold = 0;
    int32_t fontSize = 0; // points; 0 the view's font
    uint32_t textColour = 0;
    uint32_t selectColour = 0;
    std::wstring name;
    int32_t level = 0;
    bool current = false;

    // True when there is nothing to load, or the module loaded from where
    // the rule of plugin_path.h allows and its Initialize answered 0.
    bool LoadPlugin(HWND mainFrame, HWND contentPane, AppData* record, std::wstring_view appFolder);
    // The display name the plug-in gives for a menu key; empty when it gives
    // none, or asks for more than kMaxMenuNameChars.
    std::wstring GetMenuName(std::wstring_view key);
    const std::wstring& GetModuleName() const noexcept { return moduleName; }
    const std::wstring& GetName() const noexcept { return name; }

    CMenuDLLProc& Binding() noexcept { return binding_; }
    const CMenuDLLProc& Binding() const noexcept { return binding_; }
    bool IsLoaded() const noexcept { return binding_.IsLoaded(); }
    bool IsGroup() const noexcept { return selectable == 0; }
    // Finalize (when Initialize succeeded) and free the module; idempotent.
    void Release() noexcept;

private:
    CMenuDLLProc binding_;
    bool initialized_ = false;
};

using MenuItems = std::vector<std::unique_ptr<CMenuItem>>;

// Registers the data blocks of the entries' plug-ins, then the blocks they
// depend on, in menu order; a block not yet known is registered and its
// default image asked for (SetDefaltDataToPluginDataMgr). Counts from the
// plug-ins are bounded by kMaxDependRecords.
void RegisterPluginBlocks(const MenuItems& items, IPluginDataMgr& data);

// A request the main frame routes to the first entry of `shown` with the
// item id: function 1 copies the display name into the caller's buffer of
// kMenuNameChars characters (answers 1; -5000 without a buffer); any other
// function goes to the entry's CallFunction. -9995 without such an entry.
int32_t RouteMenuRequest(const MenuItems& shown, int32_t itemId, int32_t function,
                         intptr_t argument);

} // namespace kq
