#pragma once
// Starts an outside tool, waits on a worker thread until it has ended and then
// closes itself. The keyboard cannot end it; closing the window can.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/win_handles.h"
#include "fw/dialog.h"

namespace kq {

class CWaiteDlg : public fw::Dialog {
public:
    static constexpr UINT kMsgToolEnded = WM_USER + 1; // wParam 1
    // Ending with OK waits this long at most for the worker's last step (it
    // sets its event right after telling the dialog).
    static constexpr DWORD kWorkerEndMs = 5000;

    // What the worker and the dialog share. The worker keeps its own reference:
    // closing the dialog while the tool runs must not leave the worker with a
    // dead window or a closed event.
    struct Shared {
        std::wstring tool;
        std::atomic<HWND> dialog{nullptr}; // null once the dialog no longer listens
        Handle done;                       // set by the worker as its last step
        std::atomic<bool> started{false};
        std::atomic<bool> notified{false}; // the worker told a dialog that the tool ended
        std::atomic<DWORD> error{0};
    };
    // Starts the worker thread; CreateThread unless a test replaces it.
    using ThreadStarter = std::function<HANDLE(LPTHREAD_START_ROUTINE, void*)>;

    CWaiteDlg();
    ~CWaiteDlg() override;

    void SetTool(std::wstring path) { tool_ = std::move(path); }
    void SetTitle(std::wstring title) { title_ = std::move(title); }
    void SetMessage(std::wstring message) { message_ = std::move(message); }
    void SetThreadStarter(ThreadStarter starter) { starter_ = std::move(starter); }

    // After the dialog ended: whether the tool could be started, and why not.
    bool ToolStarted() const noexcept;
    DWORD LaunchError() const noexcept;
    // The worker's state, which outlives the dialog while the worker runs (for tests).
    std::shared_ptr<const Shared> WorkerState() const { return shared_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    void EndAfterWorker();
    void ReleaseWorker();

    std::wstring tool_, title_, message_;
    ThreadStarter starter_;
    std::shared_ptr<Shared> shared_;
    Handle worker_;
};

} // namespace kq
