// KQMemSwitch.dll: the memory switches of the model (its model file's
// "MemorySwitch" group), read and written through the memory switch engine.
// Its menu entry (item id 2) also answers the backup export's question for a
// source file (function 65).

#include "base/text.h"
#include "standins/plugins/common/plugin_module.h"
#include "standins/plugins/common/setting_list_ctrl.h"
#include "standins/plugins/memswitch/backup_source.h"

namespace kq::screens {

namespace {

class MemorySwitchKind final : public FlatEngineKind<IMemorySwitchManager> {
public:
    const wchar_t* Screen() const override { return L"MEMORY_SWITCH_VIEW"; }
    int32_t BlockId() const override { return kMemorySwitchBlock; }
    int32_t ChangeMask() const override { return kChangedMemorySwitches; }
    uint32_t MaxValue() const override { return 0xFF; }
    void LoadModel(const ModelLookup& lookup) override { defs_ = ReadMemorySwitches(lookup); }
    std::vector<std::pair<uint32_t, uint32_t>> Defaults() const override {
        return SwitchDefaults(defs_);
    }
    std::vector<SettingItem> Items(const TextLookup& text,
                                   const std::wstring& label) const override {
        return SwitchItems(defs_, text, [&label](uint32_t number) {
            return label.empty() ? std::to_wstring(number)
                                 : ReplacePercentS(label, std::to_wstring(number));
        });
    }
    int32_t EngineType() const override { return kEngineMemorySwitch; }

private:
    std::vector<MemorySwitchDef> defs_;
};

class CMemorySwitchCtrl final : public CSettingListCtrl {
public:
    CMemorySwitchCtrl() : CSettingListCtrl(std::make_unique<MemorySwitchKind>()) {}

protected:
    int32_t ModuleFunction(int32_t code, intptr_t argument) override {
        if (code != kFnBackupSource) return kPluginNotHandled;
        return AnswerBackupSource(*this, reinterpret_cast<wchar_t*>(argument));
    }
};

} // namespace

std::unique_ptr<CPluginScreen> MakePluginScreen() {
    return std::make_unique<CMemorySwitchCtrl>();
}

PluginInfo PluginBlock() {
    return PluginInfo{kMemorySwitchBlock, kSettingBlockKind, kSettingBlockSize};
}

} // namespace kq::screens
