// The main frame's side of a printer operation: it opens the communication
// dialog, then runs it modally while the worker talks to the printer, with
// the menu locked, the caller's window disabled and the status monitoring
// paused.
#include "app/main_frame.h"

#include <memory>

#include "base/win_handles.h"
#include "fw/app.h"
#include "kq/main_frame.h"

namespace kq {

namespace {
constexpr int kCommunicatingText = 0; // screen string of "MAIN_WINDOW"
constexpr int32_t kWorkFailed = -24;  // the work threw, or its thread could not run it

struct FrameWork {
    std::function<int32_t()> work;
    int32_t result = kWorkFailed;
};

DWORD WINAPI FrameWorkMain(void* p) {
    auto* job = static_cast<FrameWork*>(p);
    try {
        job->result = job->work();
    } catch (...) {
        job->result = kWorkFailed;
    }
    return 0;
}
} // namespace

LRESULT CMainFrame::OnOpenCommDialog(HWND owner) {
    if (commDlg_) return 0; // one at a time
    auto dlg = std::make_unique<CCommStateDlg>();
    HWND parent = owner && ::IsWindow(owner) ? owner : hwnd();
    if (!dlg->Create(parent)) return 0;
    if (env_.prepareCommDialog) env_.prepareCommDialog(*dlg);
    ::ShowWindow(dlg->hwnd(), SW_HIDE);
    dlg->SetText(
        lang_
            .TextOr(LangTable::ScreenStrings, kCommunicatingText, L"Communicating with the printer")
            .c_str());
    commDlg_ = std::move(dlg);
    return reinterpret_cast<LRESULT>(commDlg_->hwnd());
}

void CMainFrame::ResumeStatus() {
    if (!status_) return;
    status_->StartMonitoring();
    if (CommLoaded())
        env_.comm->KQC_RegisterBatStatusProc(status_->BatteryProc(), status_->BatteryContext());
}

LRESULT CMainFrame::OnCommWait(const CommWaitRecord* record, HWND disable) {
    if (!commDlg_ || !commDlg_->hwnd()) return kFrameNoDialog;
    if (menu_) menu_->SetLocked(true);
    HWND target = disable && ::IsWindow(disable) ? disable : hwnd();
    const bool wasEnabled = ::IsWindowEnabled(target) != FALSE;
    if (wasEnabled) ::EnableWindow(target, FALSE);
    if (status_) status_->PauseMonitoring();

    CCommStateDlg& dlg = *commDlg_;
    if (record) {
        dlg.SetThreadHandle(record->thread);
        dlg.SetProgressEvent(record->event);
        dlg.SetAnimationKind(record->animationKind);
        dlg.SetDelay(record->delayMs > 0 ? static_cast<UINT>(record->delayMs) : 1);
    }
    ::SendMessageW(dlg.hwnd(), kMsgCommTimerStart, 0, 0);
    ::EnableWindow(dlg.hwnd(), TRUE);
    {
        fw::WaitCursor wait;
        dlg.RunModalLoop();
    }
    std::unique_ptr<CCommStateDlg> done = std::move(commDlg_);
    if (done->hwnd()) done->DestroyWindow();
    done.reset();

    ResumeStatus();
    if (wasEnabled && ::IsWindow(target)) ::EnableWindow(target, TRUE);
    if (menu_) menu_->SetLocked(false);
    CloseIfPending();
    return 0;
}

// Work of the frame's own (the backup export's file) on a thread of its own,
// behind the communication dialog as a view's operation runs: the dialog's
// animation plays and the thread keeps pumping until the work has ended.
int32_t CMainFrame::RunBehindCommDialog(const std::function<int32_t()>& work) {
    FrameWork job{work};
    kq::Handle thread(::CreateThread(nullptr, 0, &FrameWorkMain, &job, CREATE_SUSPENDED, nullptr));
    if (!thread) {
        fw::RunWhilePumping([&] { FrameWorkMain(&job); });
        return job.result;
    }
    kq::Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE threadHandle = thread.get();
    HANDLE eventHandle = event.get();
    const bool dialog = OnOpenCommDialog(nullptr) != 0;
    ::ResumeThread(thread.get());
    if (dialog) {
        CommWaitRecord wait{&threadHandle, &eventHandle, 1, 1};
        OnCommWait(&wait, nullptr);
    }
    // Without a dialog, or when its loop ended first, the windows stay painted.
    if (::WaitForSingleObject(thread.get(), 0) == WAIT_TIMEOUT)
        fw::WaitPumping(thread.get(), INFINITE);
    return job.result;
}

} // namespace kq
