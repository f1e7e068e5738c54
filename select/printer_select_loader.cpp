// Loading the printer's device information on a worker thread behind the
// progress window. The worker touches only the engine, the clock and the
// event, and tells the dialog everything by posted messages, so the GUI
// thread never waits on it while it runs; the progress timer is the GUI
// thread's own.
#include "select/printer_select_dlg.h"

#include "comm/progress_dlg.h"
#include "engines/device_info_wait.h"
#include "fw/pump_wait.h"
#include "kq/engine_managers.h"

namespace kq {

namespace {
std::wstring Title(const CLangResMgr& texts, int id) {
    return texts.TextOr(LangTable::ScreenStrings, id, L"Loading ...") + L"...";
}
} // namespace

void CPrinterSelectDlg::StartLoading() {
    progress_ = std::make_unique<CProgressDlg>();
    if (progress_->Create(hwnd())) {
        progress_->SetRange(0, 100);
        progress_->SetText(Title(screenLang_, 98).c_str());
        ::ShowWindow(progress_->hwnd(), SW_SHOW);
    }
    loadedEvent_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    notifyWindow_ = hwnd();
    cancelLoad_ = false;
    progressPos_ = 3;
    ::SetTimer(hwnd(), kProgressTimer, 100, nullptr);
    // No second OK or Cancel while the engine works.
    ::EnableWindow(hwnd(), FALSE);
    worker_.reset(::CreateThread(nullptr, 0, &CPrinterSelectDlg::LoaderThread, this, 0, nullptr));
    if (!worker_) {
        ::PostMessageW(hwnd(), kMsgLoaded, static_cast<WPARAM>(kEngineNotLoaded), 0);
    }
}

DWORD WINAPI CPrinterSelectDlg::LoaderThread(void* self) {
    auto* dlg = static_cast<CPrinterSelectDlg*>(self);
    int32_t result = dlg->RunLoader();
    ::SetEvent(dlg->loadedEvent_.get());
    // The last thing the worker does: the dialog may be gone right after.
    dlg->Notify(kMsgLoaded, static_cast<WPARAM>(static_cast<uint32_t>(result)));
    return 0;
}

void CPrinterSelectDlg::Notify(UINT msg, WPARAM wp) const {
    if (HWND dlg = notifyWindow_.load()) ::PostMessageW(dlg, msg, wp, 0);
}

DeviceInfoWaitRule CPrinterSelectDlg::LoadWaitRule() {
    DeviceInfoWaitRule rule;
    rule.pollMs = kLoadRetryMs;
    rule.limitMs = kLoadWaitMs;
    rule.retry = DeviceInfoRetry::Busy;
    rule.secondLoadAtOnce = true;
    return rule; // the load option is set once, on OK
}

int32_t CPrinterSelectDlg::RunLoader() {
    Clock& clock = ctx_.clock ? *ctx_.clock : SystemClock();
    DeviceInfoWaitProgress progress;
    progress.firstAnswer = [this](int32_t r) { Notify(kMsgPhase, r == kDeviceInfoBusy ? 1 : 0); };
    progress.beforePause = [this](uint64_t elapsed) {
        Notify(kMsgProgress, static_cast<WPARAM>(elapsed / 1000 * 5 / 3 + 1));
    };
    progress.cancelled = [this] { return cancelLoad_.load(); };
    const int32_t r = WaitForDeviceInfo(*ctx_.deviceInfo, LoadWaitRule(), clock, progress);
    Notify(kMsgProgress, 100);
    return r;
}

void CPrinterSelectDlg::OnProgressTick() {
    if (!progress_) return;
    progressPos_ += 3;
    progress_->SetPos(progressPos_);
}

void CPrinterSelectDlg::OnPhase(WPARAM waiting) {
    ::KillTimer(hwnd(), kProgressTimer);
    if (!waiting || !progress_) return;
    progress_->SetPos(5);
    progress_->SetText(Title(screenLang_, 99).c_str());
}

void CPrinterSelectDlg::JoinWorker() {
    if (hwnd()) ::KillTimer(hwnd(), kProgressTimer);
    if (worker_) {
        // The worker's last act was posting the message being handled; after
        // it the thread touches nothing of the dialog, so a bounded wait will do.
        ::WaitForSingleObject(worker_.get(), kWorkerExitMs);
        worker_.reset();
    }
    loadedEvent_.reset();
}

void CPrinterSelectDlg::CancelWorker() {
    notifyWindow_ = nullptr;
    if (hwnd()) ::KillTimer(hwnd(), kProgressTimer);
    if (Handle worker = std::move(worker_)) {
        // The wait for the printer may have two minutes to go: it is cancelled,
        // and ends within the engine's current Load, while this thread keeps
        // handling its messages.
        cancelLoad_ = true;
        fw::WaitPumpingMessages(worker.get(), INFINITE);
    }
    loadedEvent_.reset();
}

void CPrinterSelectDlg::OnLoaded(int32_t result) {
    JoinWorker();
    if (progress_) {
        progress_->DestroyWindow();
        progress_.reset();
    }
    ::EnableWindow(hwnd(), TRUE);
    if (result == 1) {
        Finish(IDOK);
        return;
    }
    LoadFailed();
}

} // namespace kq
