// The status strip's monitoring: the library's callbacks (library threads:
// they store the words and post, nothing else), start, pause and the end.
#include "comm/kqc.h"
#include "status/status_rules.h"
#include "status/util_status_view.h"

namespace kq {

void __stdcall CUtilStatusView::RawStatusCallback(int32_t type, void* data, void* context) {
    auto* self = static_cast<CUtilStatusView*>(context);
    if (!self) return;
    HWND window = self->window_.load();
    if (!window || !::IsWindow(window)) return;
    const uint32_t value = data ? *static_cast<const uint32_t*>(data) : 0;
    switch (type) {
    case kRawStatusWord:
        self->previous_.store(self->current_.exchange(value));
        ::PostMessageW(window, kMsgEvaluate, kEvaluateWord, 0);
        break;
    case kRawStatusSecond:
        self->second_.store(value);
        ::PostMessageW(window, kMsgSecondValue, 0, 0);
        break;
    case kRawStatusLinkLost:
        self->linkLost_.store(true);
        self->previous_.store(self->current_.exchange(0));
        ::PostMessageW(window, kMsgEvaluate, kEvaluateLost, 0);
        self->second_.store(0);
        ::PostMessageW(window, kMsgSecondValue, 0, 0);
        break;
    default:
        break;
    }
}

// Registered only to keep the library's status watch running.
void __stdcall CUtilStatusView::StatusProcedure(int32_t, void*) {}

void __stdcall CUtilStatusView::BatteryCallback(int32_t status, void* context) {
    auto* self = static_cast<CUtilStatusView*>(context);
    if (!self) return;
    HWND window = self->window_.load();
    if (!window || !::IsWindow(window)) return;
    ::PostMessageW(window, kMsgBattery, static_cast<WPARAM>(status & 0xFFFF),
                   reinterpret_cast<LPARAM>(self));
}

bool CUtilStatusView::SwitchAutoStatusOn() {
    if (!comm_ || !comm_->IsLoaded()) return false;
    uint32_t written = 0;
    comm_->SetFlowCtrlForced(1);
    const KQResult rc = comm_->Write(status::kAutoStatusOn, 4, &written, -1);
    comm_->SetFlowCtrlForced(0);
    return rc == kKqcOk;
}

void CUtilStatusView::StartMonitoring() {
    if (!comm_ || !comm_->IsLoaded() || !hwnd()) return;
    comm_->RegistRawStatusCallBack(&CUtilStatusView::RawStatusCallback, this);
    comm_->KQC_RegisterStatusProc(&CUtilStatusView::StatusProcedure, this);
    registered_ = true;
    monitoring_ = true;
    pending_ = true;
    // No status word can follow when automatic status cannot be switched on:
    // the printer is not there (the port is lost or closed).
    if (!SwitchAutoStatusOn()) Defer(kEvaluateLost);
    RunDeferred();
}

void CUtilStatusView::PauseMonitoring() {
    monitoring_ = false;
    if (!comm_ || !comm_->IsLoaded()) return;
    comm_->UnregistRawStatusCallback();
    comm_->KQC_UnregisterStatusProc();
}

void CUtilStatusView::Unregister() {
    if (!registered_) return;
    registered_ = false;
    monitoring_ = false;
    if (!comm_ || !comm_->IsLoaded()) return;
    // Each waits for a callback running on a library thread, so nothing of
    // this view is touched once they have returned.
    comm_->UnregistRawStatusCallback();
    comm_->KQC_UnregisterStatusProc();
    comm_->KQC_UnregisterBatStatusProc();
}

} // namespace kq
