/*
 * Controls a setting-list screen: it keeps the entry values under mutex_, stores them in the
 * screen's block, and reads and writes them through the kind's engine. PrepareScreen must run
 * first: it loads the model, seeds the defaults, overlays the stored block and looks up the
 * engines. Operator changes and printer results pass through the Set and Take methods, which end
 * in Store; Store writes the block, reports operator changes and refreshes the view. The batch
 * write runs in three CallFunction steps (32, 33, 48): they snapshot pending values, write them,
 * and mark them written only when the run succeeds.
 */
#include "standins/plugins/common/setting_list_ctrl.h"

#include "kq/engine_exports.h"
#include "standins/plugins/common/setting_list_view.h"

namespace kq::screens {

// The base takes the block id from `kind` before kind_ is initialized from it, because base
// classes are built before members.
CSettingListCtrl::CSettingListCtrl(std::unique_ptr<SettingKind> kind)
    : CPluginScreen(kind->BlockId(), kSettingBlockSize), kind_(std::move(kind)) {}

CSettingListCtrl::~CSettingListCtrl() = default;

// Returns a copy taken under the lock, so callers on any thread use it without holding mutex_.
SettingValues CSettingListCtrl::Values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

CSettingListView* CSettingListCtrl::ListView() const {
    return static_cast<CSettingListView*>(View());
}

void CSettingListCtrl::OnCreateViews() {
    AddView(std::make_unique<CSettingListView>(*this));
}

SettingValues CSettingListCtrl::DefaultValues() const {
    return SettingValues(kind_->Defaults(), kind_->MaxValue());
}

// LoadModel must come before DefaultValues, which takes the entries from the loaded model. The
// block is read afterwards so stored values replace the defaults.
int32_t CSettingListCtrl::PrepareScreen() {
    kind_->LoadModel(LookupOf(Model()));
    values_ = DefaultValues();
    LoadFromBlock(); // a setting file read at start holds the last run's values
    engine_ = Engine(kind_->EngineType());
    deviceInfo_ = static_cast<IDeviceInfoManager*>(Engine(kEngineDeviceInfo));
    // Changes left unwritten by the last run are reported at once, so the main window knows about
    // them.
    if (Values().AnyPending()) ReportChanged(kChangedPrinterSettings | kind_->ChangeMask());
    return 0;
}

// A model whose group has no entries gives a screen without content.
bool CSettingListCtrl::HasContent() const {
    return !kind_->Defaults().empty();
}

void CSettingListCtrl::LoadFromBlock() {
    SettingBlockImage image{};
    // When the block cannot be read, the values stay as they are (the defaults at start).
    if (!ReadOwnBlock(&image, kSettingBlockSize)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    values_.FromImage(&image, sizeof image);
}

// The image is built under the lock but written outside it. Only operator changes are reported to
// the main window; printer results are only stored and shown.
void CSettingListCtrl::Store(bool byOperator) {
    SettingBlockImage image{};
    bool worth = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_.ToImage(image, kind_->BlockId());
        worth = values_.WorthKeeping();
    }
    WriteOwnBlock(&image, kSettingBlockSize, worth);
    if (byOperator) ReportChanged(kChangedPrinterSettings | kind_->ChangeMask());
    if (CSettingListView* view = ListView()) view->Refresh();
}

void CSettingListCtrl::Refresh() {
    LoadFromBlock();
    if (CSettingListView* view = ListView()) view->Refresh();
}

void CSettingListCtrl::SetEntryValue(std::size_t entry, uint32_t value) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An entry index out of range is ignored. A Set that changes nothing causes no store and
        // no report.
        if (entry < values_.Size()) changed = values_.Set(entry, value);
    }
    if (changed) Store(true);
}

void CSettingListCtrl::SetDefaults() {
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed = values_.SetDefaults();
    }
    if (changed) Store(true);
}

void CSettingListCtrl::TakeRead(const KeyValues& read, bool discard) {
    // Set even when no key matches an entry, so that showing the screen does not read again.
    if (!read.empty()) readThisRun_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Keys the printer returned that are not among the entries are ignored.
        for (const auto& [key, value] : read)
            if (auto i = values_.Find(key)) values_.TakePrinterValue(*i, value, discard);
    }
    Store(false);
    // After a discarding read, a change no longer pending in either setting block is reported as
    // written.
    if (discard && !AnyPendingInSettingBlocks(Data())) ReportWritten();
}

void CSettingListCtrl::TakeWritten(const KeyValues& written) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [key, value] : written)
            values_.MarkWritten(key, value);
    }
    Store(false);
    // Nothing of ours is left to write: the main window need not ask at close.
    if (!written.empty() && !AnyPendingInSettingBlocks(Data())) ReportWritten();
}

int32_t CSettingListCtrl::ReadFromPrinter(KeyValues& out, const ProgressFn& progress) {
    if (!engine_) return kEngineNotLoaded;
    // Works on a snapshot, so the worker never holds mutex_ during engine calls.
    const SettingValues values = Values();
    for (std::size_t i = 0; i < values.Size(); ++i) {
        uint32_t value = 0;
        const int32_t rc = kind_->Read(engine_, values.At(i).key, value);
        if (rc == 1)
            out.emplace_back(values.At(i).key, value);
        else if (rc != 0) // 0: the printer lacks it; it stays unread
            return rc;
        // Percent of entries done: with 4 entries, the second gives 50. An empty list never
        // reaches the division.
        if (progress) progress(static_cast<int>(100 * (i + 1) / values.Size()));
    }
    return 1;
}

int32_t CSettingListCtrl::WriteToPrinter(const KeyValues& writes, KeyValues& written,
                                         WriteMode mode, const ProgressFn& progress) {
    // Nothing to write returns 1 without entering setting mode.
    if (writes.empty()) return 1;
    if (!engine_ || (mode == WriteMode::Batch && !deviceInfo_)) return kEngineNotLoaded;
    int32_t rc = mode == WriteMode::Apply ? kind_->ModeIn(engine_) : deviceInfo_->ModeIn();
    if (rc != 1) return rc;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        rc = kind_->Write(engine_, writes[i].first, writes[i].second);
        if (rc != 1) break;
        written.push_back(writes[i]);
        // The loop reports at most 90 percent: with 3 writes it reports 30, 60, 90.
        if (progress) progress(static_cast<int>(90 * (i + 1) / writes.size()));
    }
    if (mode == WriteMode::Apply) {
        // Leaving setting mode after writes restarts the printer with the new values.
        const int32_t out = kind_->ModeOut(engine_);
        // Setting mode is left even after a failed write. ModeOut's failure replaces rc only when
        // every write succeeded, so the first failure is the one returned.
        if (rc == 1 && out != 1) rc = out;
    }
    return rc;
}

int32_t CSettingListCtrl::ChangeMenuState(int32_t state) {
    // The base handles the state first. Entering starts the read-when-shown; leaving cancels it
    // and its retry.
    const int32_t rc = CPluginScreen::ChangeMenuState(state);
    if (CSettingListView* view = ListView()) {
        if (state == kMenuStateEnter) view->ReadWhenShown();
        if (state == kMenuStateLeave) view->StopReadWhenShown();
    }
    return rc;
}

void CSettingListCtrl::SetDefaultData(int32_t blockId) {
    // Calls for other blocks are ignored. The reset is stored without a report to the main window.
    if (blockId != kind_->BlockId()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_ = DefaultValues();
    }
    Store(false);
}

int32_t CSettingListCtrl::ReadPrinterSettings() {
    // Offline returns 1 without reading.
    if (Offline()) return 1; // nothing to read: the values stay as the block holds them
    KeyValues read;
    int32_t rc = 0;
    {
        OptionalCommLock lock(Record()->commLock);
        rc = ReadFromPrinter(read, nullptr);
    }
    // The read pairs are copied into the task, which hands them to TakeRead on the view's thread
    // and keeps the operator's changes.
    OnViewThread(ActiveView(), [this, read] { TakeRead(read, false); });
    return rc;
}

int32_t CSettingListCtrl::CallFunction(int32_t code, intptr_t argument) {
    switch (code) {
    case kFnBatchStep32: { // what is to be written in this run
        std::lock_guard<std::mutex> lock(mutex_);
        // Snapshots what is pending now, so later operator changes are not part of this run.
        batchWrites_ = values_.Pending();
        batchWritten_.clear();
        return 1;
    }
    case kFnBatchStep33: { // write it, in the setting mode the run leaves at its apply step
        KeyValues writes, written;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The write runs outside mutex_ on the snapshot. Its comm lock is skipped when there
            // is no record.
            writes = batchWrites_;
        }
        int32_t rc = 1;
        if (!writes.empty()) {
            OptionalCommLock lock(Record() ? Record()->commLock : nullptr);
            rc = WriteToPrinter(writes, written, WriteMode::Batch, nullptr);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        batchWritten_ = std::move(written);
        return rc;
    }
    case kFnBatchStep48: { // the run's end; argument: its result
        KeyValues written;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only a run that ended with 1 marks its writes. Otherwise they are dropped here and
            // the entries stay pending.
            if (argument == 1) written = std::move(batchWritten_);
            batchWrites_.clear();
            batchWritten_.clear();
        }
        if (!written.empty()) OnViewThread(ActiveView(), [this, written] { TakeWritten(written); });
        return 1;
    }
    default: {
        // Shared codes are handled first; only those the base does not handle go to the module.
        const int32_t shared = CPluginScreen::CallFunction(code, argument);
        return shared == kPluginNotHandled ? ModuleFunction(code, argument) : shared;
    }
    }
}

bool AnyPendingInSettingBlocks(IPluginDataMgr* data) {
    // No data manager, or a block that is absent or unreadable, counts as nothing pending.
    if (!data) return false;
    for (int32_t id : {kMemorySwitchBlock, kCustomizeBlock}) {
        if (data->FindIndex(id) < 0) continue;
        SettingBlockImage image{};
        if (data->ReadBlock(id, &image, kSettingBlockSize) != kPluginDataOk) continue;
        // A count above kMaxSettingEntries is taken as empty, so the loop never reads past the
        // entries array.
        const uint32_t count = image.count <= kMaxSettingEntries ? image.count : 0;
        for (uint32_t i = 0; i < count; ++i)
            if (image.entries[i].flags & kEntryPending) return true;
    }
    return false;
}

} // namespace kq::screens
