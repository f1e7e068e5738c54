#pragma once
// Steps run one after the other inside a dialog's modal loop (tests/wlan).

#include <windows.h>

#include <functional>
#include <vector>

#include "fw/dialog.h"

namespace kq::test {

// Steps run from a thread timer inside the dialog's modal loop, each when its
// condition holds; past the deadline the rescue ends the dialog, so a failing
// test never hangs.
class Driver {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> action;
    };
    Driver(fw::Dialog& dlg, std::vector<Step> steps) : dlg_(dlg), steps_(std::move(steps)) {
        Current() = this;
        deadline_ = ::GetTickCount64() + 60000;
        timer_ = ::SetTimer(nullptr, 0, 10, &Driver::Tick);
    }
    ~Driver() {
        ::KillTimer(nullptr, timer_);
        Current() = nullptr;
    }
    std::size_t done() const { return next_; }
    bool expired() const { return expired_; }

private:
    static Driver*& Current() {
        static Driver* d = nullptr;
        return d;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        Driver* d = Current();
        if (!d || d->running_ || !d->dlg_.hwnd()) return;
        d->running_ = true;
        if (d->next_ < d->steps_.size()) {
            Step& step = d->steps_[d->next_];
            if (!step.ready || step.ready()) {
                ++d->next_;
                step.action();
            } else if (::GetTickCount64() > d->deadline_ && !d->expired_) {
                d->expired_ = true;
                ::DestroyWindow(d->dlg_.hwnd());
            }
        }
        d->running_ = false;
    }
    fw::Dialog& dlg_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    ULONGLONG deadline_ = 0;
    bool running_ = false;
    bool expired_ = false;
    UINT_PTR timer_ = 0;
};

} // namespace kq::test
