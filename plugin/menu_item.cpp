/*
 * Ties each menu entry to its plug-in's lifecycle and feeds the shared data manager. LoadPlugin
 * resolves and loads the module, then calls Initialize. It records initialized_ so that Release
 * finalises only a module that was initialised. GetMenuName asks the plug-in twice, first for the
 * size and then for the text. RegisterPluginBlocks registers the loaded plug-ins' data blocks and
 * their dependencies in menu order. RouteMenuRequest forwards main-frame requests to an entry by
 * item id.
 */
#include "plugin/menu_item.h"

#include <algorithm>

#include "base/bounded.h"
#include "base/trace.h"

namespace kq {

bool CMenuItem::LoadPlugin(HWND mainFrame, HWND contentPane, AppData* record,
                           std::wstring_view appFolder) {
    // No module name means there is nothing to load, which counts as success.
    if (moduleName.empty()) return true;
    const PluginPath where = ResolvePluginPath(appFolder, moduleName);
    if (where.kind == PluginPath::Kind::Refused) {
        Trace(L"CMenuItem::LoadPlugin refused " + moduleName);
        return false;
    }
    // A failed Load has already freed the module, so nothing is left to release.
    if (binding_.Load(where) != 0) return false;
    if (binding_.Initialize(mainFrame, contentPane, record) != kPluginReady) {
        // Never initialised, so never finalised: the module goes at once.
        binding_.Unload();
        return false;
    }
    initialized_ = true;
    return true;
}

std::wstring CMenuItem::GetMenuName(std::wstring_view key) {
    if (!binding_.IsLoaded()) return {};
    const std::wstring keyText(key);
    // A key longer than INT32_MAX is cut so its length fits the contract's int32_t.
    const auto keyLength = static_cast<int32_t>(std::min<size_t>(keyText.size(), INT32_MAX));
    int32_t needed = 0;
    // The size probe passes no buffer. Only kPluginNameTooSmall with a count in
    // 1..kMaxMenuNameChars goes on. For example, needed 12 allocates 13 characters and tells the
    // plug-in 12.
    if (binding_.GetMenuName(keyText.c_str(), keyLength, nullptr, 0, &needed) !=
        kPluginNameTooSmall)
        return {};
    if (needed < 1 || needed > kMaxMenuNameChars) return {};
    // One more character than the plug-in was told, so the text ends in a
    // NUL whatever it wrote.
    std::vector<wchar_t> buffer(static_cast<size_t>(needed) + 1, L'\0');
    int32_t again = 0;
    if (binding_.GetMenuName(keyText.c_str(), keyLength, buffer.data(), needed, &again) !=
        kPluginNameOk)
        return {};
    return std::wstring(buffer.data(), BoundedLength(buffer.data(), buffer.size()));
}

void CMenuItem::Release() noexcept {
    // Finalize runs only after a successful Initialize. Unload runs in every case and initialized_
    // is reset, so a second Release does nothing more.
    if (initialized_ && binding_.IsLoaded()) binding_.Finalize();
    initialized_ = false;
    binding_.Unload();
}

void RegisterPluginBlocks(const MenuItems& items, IPluginDataMgr& data) {
    for (const auto& item : items) {
        if (item->moduleName.empty() || !item->IsLoaded()) continue;
        PluginInfo info{};
        // The return code is ignored. info stays zeroed if the plug-in fills nothing, and a block
        // whose id is already known is skipped.
        item->Binding().GetPluginInfo(&info);
        if (data.FindIndex(info.blockId) >= 0) continue;
        if (data.RegisterInfo(&info) == kPluginDataOk)
            item->Binding().SetDefaltDataToPluginDataMgr(info.blockId);
    }
    // This second pass runs after every entry's own block is registered. A dependency that is
    // another entry's own block is therefore already known and is skipped.
    for (const auto& item : items) {
        if (item->moduleName.empty() || !item->IsLoaded()) continue;
        int32_t count = 0;
        // The first call only asks for the count. The records are capped at kMaxDependRecords, and
        // the filled count is clamped back to 0..capacity. This way a plug-in reporting more than
        // it was given cannot make the loop read past the vector.
        item->Binding().GetDependPluginData(nullptr, &count);
        if (count <= 0) continue;
        const int32_t capacity = std::min(count, kMaxDependRecords);
        std::vector<PluginInfo> records(static_cast<size_t>(capacity), PluginInfo{});
        int32_t filled = capacity;
        item->Binding().GetDependPluginData(records.data(), &filled);
        filled = std::clamp(filled, 0, capacity);
        for (int32_t i = 0; i < filled; ++i) {
            const PluginInfo& record = records[static_cast<size_t>(i)];
            if (data.FindIndex(record.blockId) >= 0) continue;
            if (data.RegisterInfo(&record) == kPluginDataOk)
                item->Binding().SetDefaltDataToPluginDataMgr(record.blockId);
        }
    }
}

int32_t RouteMenuRequest(const MenuItems& shown, int32_t itemId, int32_t function,
                         intptr_t argument) {
    auto it = std::find_if(shown.begin(), shown.end(),
                           [itemId](const auto& item) { return item->itemId == itemId; });
    // Only the first entry with this id is used.
    if (it == shown.end()) return kPluginNotHandled;
    CMenuItem& item = **it;
    if (function != kRequestMenuName) return item.Binding().CallFunction(function, argument);
    auto* buffer = reinterpret_cast<wchar_t*>(argument);
    if (!buffer) return kPluginNoBuffer;
    // The buffer is cleared first, so a name shorter than kMenuNameChars leaves no earlier text
    // behind.
    std::fill_n(buffer, kMenuNameChars, L'\0');
    CopyBounded<wchar_t>(buffer, kMenuNameChars, item.GetName());
    return kPluginStepDone;
}

} // namespace kq
