// LoadPrinterAllSetting: the printer's identity and every setting screen's
// settings read through the printer information view, at connect, after a
// recovery and on request; and the setting items it reads (the menu view's
// loaded entries, taken at connect).
#include "comm/kqc.h"
#include "comm/port_opener.h"
#include "fw/app.h"
#include "status/util_status_view.h"
#include "views/engine_comm_ctrl.h"
#include "views/form_rules.h"

namespace kq {

namespace {

// A descriptor built from a port text is closed and opened again around the
// read: up to ten opens, a second apart.
PortOpenRule StatusReopenRule() {
    PortOpenRule rule;
    rule.close = PortClose::BeforeOpen;
    rule.select = PortSelect::Skip;
    rule.openMode = 1;
    rule.attempts = 10;
    rule.pauseMs = 1000;
    rule.initialize = false;
    rule.openFailed = kOpOpenFailed;
    return rule;
}

} // namespace

bool CUtilStatusView::LongOperation() const {
    return host_ && host_->LongOperationRunning();
}

void CUtilStatusView::TakeSettingItems() {
    if (!host_) return;
    // The setting items are the menu view's loaded entries; the list is
    // built once when the menu has started, before the panes are connected.
    if (IMenuPane* menu = host_->MenuPane()) items_ = menu->PrinterSettingsReaders();
    itemsHanded_ = true;
    if (!info_->Initialized() && hwnd())
        info_->Initialize(host_->FrameWindow(), host_->ContentPane(), record_);
}

bool CUtilStatusView::ReopenPort(Clock& clock) {
    PortOpenOutcome outcome;
    outcome.result = kOpOpenFailed;
    fw::InputOff off(host_ ? host_->FrameWindow() : nullptr);
    fw::RunWhilePainting([&] {
        outcome = OpenPortByRule(*comm_, &record_->selected.port, StatusReopenRule(), clock);
    });
    return outcome.result == kKqcOk;
}

int32_t CUtilStatusView::LoadPrinterAllSetting() {
    if (!itemsHanded_) return 1;
    if (loading_) return kOpIncomplete; // asked again from inside its own run
    // Without the communication library there is no printer to read.
    if (!comm_ || !comm_->IsLoaded() || !record_) return kOpPortFailed;
    // Asked from a message handled while an operation of this thread works
    // with the port: its reopen would close the port under that operation.
    if (CommLockGuard::HeldByThisThread(record_->commLock)) return kOpIncomplete;
    loading_ = true;
    ++busy_;
    ++loads_;
    Clock& clock = options_.clock ? *options_.clock : SystemClock();
    int32_t result = kOpIncomplete;
    // No communication lock is held here: the screens' reads on the worker
    // take it themselves (the GUI thread holding it would lock them out).
    HWND frame = host_ ? host_->FrameWindow() : nullptr;
    const bool reopen = record_->selected.port.fromPortText == 1;
    bool ran = false;
    if (reopen && !ReopenPort(clock)) {
        result = kOpOpenFailed;
    } else {
        info_->SetItems(items_);
        result = info_->Read();
        ran = true;
        if (reopen) ReopenPort(clock);
    }
    // The read's operation switched it on when it resumed the monitoring; a
    // reopened port starts without it.
    {
        fw::InputOff off(frame);
        fw::RunWhilePainting([this] { SwitchAutoStatusOn(); });
    }
    if (result == 1) inError_ = false;
    --busy_;
    loading_ = false;
    NoteRead(result, ran);
    RunDeferred();
    return result;
}

} // namespace kq
