#pragma once
// The controller of a setting-list screen (memory switches, customize
// values): the model's entries and their values, kept in the screen's block;
// the printer work that reads and writes them through the screen's engine;
// the batch write's steps.
//
// Values live here, guarded by a lock: the GUI thread changes them (the
// operator, results of printer work), worker threads read them (what to read
// or write). Printer work on a worker never touches the values or a window;
// its results reach the GUI thread through the view.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "standins/plugins/common/plugin_screen.h"
#include "standins/plugins/common/setting_kind.h"
#include "standins/plugins/common/setting_values.h"

namespace kq::screens {

class CSettingListView;

using KeyValues = std::vector<std::pair<uint32_t, uint32_t>>;
using ProgressFn = std::function<void(int percent)>;

class CSettingListCtrl : public CPluginScreen {
public:
    explicit CSettingListCtrl(std::unique_ptr<SettingKind> kind);
    ~CSettingListCtrl() override;

    const SettingKind& Kind() const noexcept { return *kind_; }
    SettingValues Values() const;
    CSettingListView* ListView() const;

    // GUI thread: the operator's choices (stored and reported to the main window).
    void SetEntryValue(std::size_t entry, uint32_t value);
    void SetDefaults();
    // GUI thread: results of printer work. `discard` drops the operator's
    // changes in favour of what the printer holds.
    void TakeRead(const KeyValues& read, bool discard);
    // Values were read from the printer in this run (not only kept from the last).
    bool ReadThisRun() const noexcept { return readThisRun_; }
    void TakeWritten(const KeyValues& written);

    // Any thread: the printer work. 1 done, else the engine's failure (what
    // was done before it is in `out` / `written`). Apply writes in setting
    // mode of the screen's own engine and leaves it (the printer restarts to
    // take new values); the batch write enters setting mode through the
    // device-information engine, whose apply step leaves it.
    enum class WriteMode { Apply, Batch };
    int32_t ReadFromPrinter(KeyValues& out, const ProgressFn& progress);
    int32_t WriteToPrinter(const KeyValues& writes, KeyValues& written, WriteMode mode,
                           const ProgressFn& progress);

    // Entry points.
    int32_t ChangeMenuState(int32_t state) override;
    void SetDefaultData(int32_t blockId) override;
    int32_t ReadPrinterSettings() override;
    int32_t CallFunction(int32_t code, intptr_t argument) override;

protected:
    int32_t PrepareScreen() override;
    bool HasContent() const override;
    void Refresh() override;
    // Codes the module handles beyond the shared ones (-9995 otherwise).
    virtual int32_t ModuleFunction(int32_t, intptr_t) { return kPluginNotHandled; }

private:
    void OnCreateViews() override;
    void Store(bool byOperator);
    void LoadFromBlock();
    SettingValues DefaultValues() const;

    std::unique_ptr<SettingKind> kind_;
    mutable std::mutex mutex_;
    SettingValues values_;
    KeyValues batchWrites_;  // pending at step 32
    KeyValues batchWritten_; // written at step 33
    void* engine_ = nullptr;
    IDeviceInfoManager* deviceInfo_ = nullptr;
    std::atomic<bool> readThisRun_{false};
};

// True when a block of our setting lists holds a change not yet written.
bool AnyPendingInSettingBlocks(IPluginDataMgr* data);

} // namespace kq::screens
