// KQPrinterTest.dll's controller: its options in the block, and the printer
// work through the printer test, cut paper and peripheral equipment engines.

#include "standins/plugins/printertest/printer_test_view.h"

#include "kq/engine_ops.h"
#include "standins/plugins/common/plugin_module.h"

namespace kq::screens {

namespace {
// The options a fresh block starts with: 3 lines fed before the cut, cut type 1 (partial), drawer
// pin 0 (pin 2), a 100 ms pulse and the test page without the rolling pattern.
SettingValues DefaultOptions() {
    return SettingValues({{kOptFeedLines, 3},
                          {kOptCutType, 1},
                          {kOptDrawerPin, 0},
                          {kOptPulseMs, 100},
                          {kOptPattern, 0}},
                         1000);
}
} // namespace

CPrinterTestCtrl::CPrinterTestCtrl()
    : CPluginScreen(kPrinterTestBlock, kSettingBlockSize), options_(DefaultOptions()) {}

void CPrinterTestCtrl::OnCreateViews() {
    AddView(std::make_unique<CPrinterTestView>(*this));
}

// Options come from the block before any action runs; an engine that is not loaded leaves its
// pointer null, and the action that needs it then returns kEngineNotLoaded without touching the
// printer.
int32_t CPrinterTestCtrl::PrepareScreen() {
    LoadFromBlock();
    test_ = static_cast<IPrinterTestManager*>(Engine(kEnginePrinterTest));
    cutter_ = static_cast<ICutPaperCtrlManager*>(Engine(kEngineCutPaperCtrl));
    drawer_ = static_cast<IPeripheralEquipmentManager*>(Engine(kEnginePeripheralEquipment));
    return 0;
}

SettingValues CPrinterTestCtrl::Options() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
}

// A key that is not among the options reads as 0.
uint32_t CPrinterTestCtrl::Option(TestOption key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto i = options_.Find(key);
    return i ? options_.At(*i).value : 0;
}

// A key not found, or a value Set refuses, leaves the block unwritten; Store runs only after this
// lock is released because it takes the same non-recursive mutex itself.
void CPrinterTestCtrl::SetOption(TestOption key, uint32_t value) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto i = options_.Find(key);
        if (!i || !options_.Set(*i, value)) return;
    }
    Store();
}

// Options are the operator's, not the printer's: worth keeping once chosen,
// never a change the main window asks about at close.
void CPrinterTestCtrl::Store() {
    // The image is built under the lock and written outside it, so the block write never holds the
    // mutex the GUI thread also takes.
    SettingBlockImage image{};
    bool worth = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        options_.ToImage(image, kPrinterTestBlock);
        worth = options_.WorthKeeping();
    }
    WriteOwnBlock(&image, kSettingBlockSize, worth);
}

void CPrinterTestCtrl::LoadFromBlock() {
    SettingBlockImage image{};
    // When the block cannot be read, the options already in memory stay as they are.
    if (!ReadOwnBlock(&image, kSettingBlockSize)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    options_.FromImage(&image, sizeof image);
}

void CPrinterTestCtrl::Refresh() {
    // The block is reloaded first so the view shows what the block now holds.
    LoadFromBlock();
    if (auto* view = static_cast<CPrinterTestView*>(View())) view->Refresh();
}

void CPrinterTestCtrl::SetDefaultData(int32_t blockId) {
    // Only this screen's block is reset; the defaults are also written back to it at once.
    if (blockId != kPrinterTestBlock) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        options_ = DefaultOptions();
    }
    Store();
}

// `printed` is written only when the test print returned 1; on any other result it keeps what the
// caller put in it.
int32_t CPrinterTestCtrl::PrintTestPage(bool pattern, int32_t& printed) {
    if (!test_) return kEngineNotLoaded;
    const int32_t rc =
        test_->Op13(pattern ? printer_test_op::kTestPageWithPattern : printer_test_op::kTestPage,
                    0);                                             // engine slot 14: a test print
    if (rc == 1) test_->Op6(reinterpret_cast<EngineArg>(&printed)); // engine slot 8: the count
    return rc;
}

int32_t CPrinterTestCtrl::FeedAndCut(uint32_t lines, uint32_t cutType) {
    if (!cutter_) return kEngineNotLoaded;
    return cutter_->Op5(static_cast<EngineArg>(lines), static_cast<EngineArg>(cutType)); // slot 5
}

int32_t CPrinterTestCtrl::OpenDrawer(uint32_t pin, uint32_t pulseMs) {
    if (!drawer_) return kEngineNotLoaded;
    const EngineArg ms = static_cast<EngineArg>(pulseMs);
    return drawer_->Op6(static_cast<EngineArg>(pin), ms, ms, 1, 0, 0); // slot 6: one pulse
}

// The module's factory: one controller per call, owned by the caller.
std::unique_ptr<CPluginScreen> MakePluginScreen() {
    return std::make_unique<CPrinterTestCtrl>();
}

PluginInfo PluginBlock() {
    return PluginInfo{kPrinterTestBlock, kSettingBlockKind, kSettingBlockSize};
}

} // namespace kq::screens
