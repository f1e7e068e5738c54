#pragma once
// The communication dialog: an animation and a progress bar shown while a
// worker thread talks to the printer. The dialog appears after a delay, shows
// a progress that never goes back, and closes itself once the worker thread
// has ended, never earlier than a minimum time after it appeared.

#include <functional>

#include "fw/dialog.h"
#include "res/resource.h"

namespace kq {

class CCommStateDlg : public fw::Dialog {
public:
    static constexpr UINT kMsgStart = WM_USER + 102;    // set the timers
    static constexpr UINT kMsgProgress = WM_USER + 103; // wParam 0..100
    static constexpr UINT_PTR kShowTimer = 1;
    static constexpr UINT_PTR kPollTimer = 10;
    static constexpr UINT_PTR kCloseTimer = 11;

    CCommStateDlg();

    // Addresses of the worker's thread handle and progress event, read at each poll.
    void SetThreadHandle(const HANDLE* thread) noexcept { thread_ = thread; }
    void SetProgressEvent(const HANDLE* event) noexcept { event_ = event; }
    // Kind 2 plays animation 149, any other kind 148.
    void SetAnimationKind(int kind) noexcept;
    void SetDelay(UINT ms) noexcept { delay_ = ms; }

    UINT AnimationId() const noexcept { return animationId_; }
    int HighestProgress() const noexcept { return highest_; }
    bool Shown() const noexcept { return shownAt_ != 0; }
    // When it appeared, on its clock (0: not shown).
    ULONGLONG ShownAt() const noexcept { return shownAt_; }

    // Seams for tests: the clock (milliseconds), the poll interval and the
    // least time the dialog stays visible.
    void SetClock(std::function<ULONGLONG()> now) { now_ = std::move(now); }
    void SetPollInterval(UINT ms) noexcept { poll_ = ms; }
    void SetMinimumShown(UINT ms) noexcept { minimumShown_ = ms; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override { EndWhenDone(IDOK); }
    void OnCancel() override { EndWhenDone(IDCANCEL); }

private:
    void OnStart();
    LRESULT OnProgress(WPARAM value);
    void OnTimer(UINT_PTR id);
    void ShowNow();
    void Poll();
    bool WorkerEnded() const;
    void EndWhenDone(INT_PTR result);

    const HANDLE* thread_ = nullptr;
    const HANDLE* event_ = nullptr;
    UINT animationId_ = IDR_AVI_COMM;
    UINT delay_ = 1;
    int highest_ = 0;
    ULONGLONG shownAt_ = 0;
    UINT poll_ = 500;
    UINT minimumShown_ = 1000;
    bool closing_ = false;
    std::function<ULONGLONG()> now_;
};

} // namespace kq
