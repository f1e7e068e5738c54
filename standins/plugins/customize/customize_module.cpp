// KQCustomize.dll: the customize values of the model (its model file's
// "Customize" group: paper width, print density, speed and the others),
// read and written through the customize value engine.

#include "standins/plugins/common/plugin_module.h"
#include "standins/plugins/common/setting_list_ctrl.h"

namespace kq::screens {

namespace {

class CustomizeKind final : public FlatEngineKind<ICustomizeValueManager> {
public:
    const wchar_t* Screen() const override { return L"CUSTOMIZE_VIEW"; }
    int32_t BlockId() const override { return kCustomizeBlock; }
    int32_t ChangeMask() const override { return kChangedCustomizeValues; }
    uint32_t MaxValue() const override { return 0xFFFFFFFFu; }
    void LoadModel(const ModelLookup& lookup) override { defs_ = ReadCustomizeValues(lookup); }
    std::vector<std::pair<uint32_t, uint32_t>> Defaults() const override {
        return CustomizeDefaults(defs_);
    }
    std::vector<SettingItem> Items(const TextLookup& text, const std::wstring&) const override {
        return CustomizeItems(defs_, text);
    }
    int32_t EngineType() const override { return kEngineCustomizeValue; }

private:
    std::vector<CustomizeDef> defs_;
};

} // namespace

std::unique_ptr<CPluginScreen> MakePluginScreen() {
    return std::make_unique<CSettingListCtrl>(std::make_unique<CustomizeKind>());
}

PluginInfo PluginBlock() {
    return PluginInfo{kCustomizeBlock, kSettingBlockKind, kSettingBlockSize};
}

} // namespace kq::screens
