// The batch save of the installed sample setting screens (memory switches and
// customize values, each with a change) against a virtual printer KQ-R80,
// which restarts after new settings, pressed in the batch save strip of a real
// main frame, against the waits the sequence itself mandates: the restart
// wait (10 s), the port closed (5 s) and every poll pause of the run (engine
// 1 accepted every 1000 ms, engine 3 ready every 1000 ms, the port selected
// every 500 ms, the printer back every 200 ms, engine 1 settled every 500 ms).
//
// Every wait of the run takes its time from one clock, scaled S times faster.
// The clock notes each pause the run makes; right after the run the same
// pauses are slept again, one after the other, on the same clock: that is the
// floor, measured side by side. What the run takes beyond it is the printer
// work, the plug-ins' steps, the reconnects and the windows.
//
//   batch_save_bench.exe [RUNS [SCALE...]]    default: 2 runs at each of the scales 1, 4, 20
//
// Run from build/win/bin in a booted prefix (docs/benchmarks.md).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bench/result_line.h"
#include "kq/message_box.h"
#include "res/resource.h"
#include "standins/plugins/common/screen_ids.h"
#include "standins/plugins/common/setting_list_ids.h"
#include "tests/standins/screen_host.h"
#include "views/util_batch_save_view.h"

using namespace kq;
using kq::test::ChooseComboText;
using kq::test::ChooseRow;
using kq::test::PluginModule;

namespace {

double NowMs() {
    static const double perMs = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / perMs;
}

// The scaled clock, noting every pause the run makes (on its worker).
class NotingClock : public Clock {
public:
    explicit NotingClock(uint32_t scale) : scaled_(scale) {}
    uint64_t NowMs() override { return scaled_.NowMs(); }
    void SleepMs(uint32_t ms) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (pauses_.empty()) firstPause_ = ::NowMs();
            pauses_.push_back(ms);
        }
        scaled_.SleepMs(ms);
        lastPauseEnd_ = ::NowMs();
    }
    uint32_t RealMs(uint64_t nominalMs) override { return scaled_.RealMs(nominalMs); }

    std::vector<uint32_t> Take() {
        std::lock_guard<std::mutex> hold(mutex_);
        std::vector<uint32_t> taken;
        taken.swap(pauses_);
        return taken;
    }
    // Real times of the first pause's start and the last pause's end.
    double FirstPause() const { return firstPause_; }
    double LastPauseEnd() const { return lastPauseEnd_.load(); }
    // The same pauses again, one after the other: the floor.
    double Replay(const std::vector<uint32_t>& pauses) {
        const double t0 = ::NowMs();
        for (uint32_t ms : pauses)
            scaled_.SleepMs(ms);
        return ::NowMs() - t0;
    }

private:
    ScaledClock scaled_;
    std::mutex mutex_;
    std::vector<uint32_t> pauses_;
    double firstPause_ = 0;
    std::atomic<double> lastPauseEnd_{0};
};

bool WaitRead(kq::test::ScreenHost& host, int32_t block) {
    return kq::test::WaitFor([&] {
        auto e = host.Block(block);
        return !e.empty() && (e.front().flags & screens::kEntryRead);
    });
}

struct Sample {
    double runMs = 0;
    double floorMs = 0;
    uint64_t nominalMs = 0; // the pauses' nominal sum
    size_t pauses = 0;
    double beforeMs = 0; // from the press to the first pause (the steps up to 34)
    double afterMs = 0;  // from the end of the last pause to the result
};

// One press of the button after a change on each screen; false when the run
// did not write both changes or the printer did not restart.
bool RunOnce(kq::test::ScreenHost& host, PluginModule* msw, PluginModule* cv, uint32_t scale,
             int round, Sample& out) {
    // Alternate the values, so that every round writes a change.
    const bool odd = round % 2 != 0;
    host.MakeCurrent(msw);
    if (!ChooseRow(msw->View(), IDC_SET_LIST, L"Cut type") ||
        !ChooseComboText(msw->View(), IDC_SET_VALUE, odd ? L"Partial cut" : L"Full cut"))
        return false;
    host.MakeCurrent(cv);
    if (!ChooseRow(cv->View(), IDC_SET_LIST, L"Buzzer") ||
        !ChooseComboText(cv->View(), IDC_SET_VALUE, odd ? L"Off" : L"On"))
        return false;

    std::vector<MenuListEntry> entries(2);
    const struct {
        PluginModule* module;
        const wchar_t* name;
    } modules[] = {{msw, L"KQMemSwitch.dll"}, {cv, L"KQCustomize.dll"}};
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].itemId = static_cast<int32_t>(i + 2);
        entries[i].loaded = 1;
        entries[i].callFunction = modules[i].module->FORMVIEWDLL_CallFunction;
        wcsncpy(entries[i].moduleName, modules[i].name, kMenuModuleNameLen - 1);
    }
    host.frame.menu->list = MenuList{static_cast<int32_t>(entries.size()), 0, entries.data()};

    NotingClock clock(scale);
    CMainFrame* frame = host.frame.frame.get();
    auto pane = MakeBatchSaveView(PaneContext{frame->hwnd(), 0x7A11, frame, host.record.get()},
                                  BatchSaveOptions{&clock});
    void* messages = nullptr;
    void* appInfo = nullptr;
    host.services.GetService(kServiceMessageBox, &messages);
    host.services.GetService(kServiceAppInfo, &appInfo);
    pane->Connect(frame, host.record.get(), static_cast<IMessageBox*>(messages),
                  static_cast<IAppInfo*>(appInfo), &host.services.models);
    pane->OnInitialUpdate();
    HWND button = ::GetDlgItem(pane->Window(), IDC_BATCH_SAVE);
    if (!(::GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE)) return false;

    host.services.sink.answer = IDYES;
    host.services.sink.texts.clear();
    host.frame.menu->currentAnswer = 1;
    const std::string restartsBefore = host.printer.Control("restarts");
    clock.Take();
    const double t0 = NowMs();
    ::SendMessageW(pane->Window(), WM_COMMAND, MAKEWPARAM(IDC_BATCH_SAVE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    const double t1 = NowMs();
    out.runMs = t1 - t0;
    out.beforeMs = clock.FirstPause() - t0;
    out.afterMs = t1 - clock.LastPauseEnd();
    const std::vector<uint32_t> pauses = clock.Take();
    out.floorMs = clock.Replay(pauses);
    out.pauses = pauses.size();
    out.nominalMs = 0;
    for (uint32_t ms : pauses)
        out.nominalMs += ms;

    const bool written = host.printer.Control("msw 3") == (odd ? "ok 0" : "ok 2") &&
                         host.printer.Control("cv 8") == (odd ? "ok 0" : "ok 1");
    const bool restarted = host.printer.Control("restarts") != restartsBefore;
    if (!written || !restarted)
        std::fprintf(stderr, "round %d: %s%s (messages shown: %zu)\n", round,
                     written ? "" : "the changes did not reach the printer; ",
                     restarted ? "" : "the printer did not restart",
                     host.services.sink.texts.size());
    return written && restarted;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? _wtoi(argv[1]) : 2;
    std::vector<uint32_t> scales;
    for (int i = 2; i < argc; ++i)
        scales.push_back(static_cast<uint32_t>(_wtoi(argv[i])));
    if (scales.empty()) scales = {1, 4, 20};
    if (runs < 1 || runs > 50 ||
        std::any_of(scales.begin(), scales.end(), [](uint32_t s) { return s < 1 || s > 1000; })) {
        std::fprintf(stderr, "usage: batch_save_bench [RUNS 1..50 [SCALE 1..1000 ...]]\n");
        return 2;
    }
    INITCOMMONCONTROLSEX icc{sizeof icc,
                             ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_ANIMATE_CLASS};
    ::InitCommonControlsEx(&icc);
    if (!_wgetenv(L"KQ_BUILD_DIR")) { // the build folder above this program's bin folder
        wchar_t exe[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring build(exe);
        build = build.substr(0, build.find_last_of(L'\\'));
        build = build.substr(0, build.find_last_of(L'\\'));
        _wputenv_s(L"KQ_BUILD_DIR", build.c_str());
    }

    kq::test::ScreenHost host;
    if (!host.Start()) {
        std::fprintf(stderr, "main frame and printer: %s\n", host.error().c_str());
        return 1;
    }
    // One screen at a time, each shown until it has read the printer: a screen reads when it is
    // shown, and one left before its read ran reads only when it is shown again.
    PluginModule* msw = host.Open(L"KQMemSwitch.dll");
    const bool mswRead = msw && WaitRead(host, screens::kMemorySwitchBlock);
    PluginModule* cv = mswRead ? host.Open(L"KQCustomize.dll") : nullptr;
    if (!cv || !WaitRead(host, screens::kCustomizeBlock)) {
        std::fprintf(stderr, "the setting screens did not start or read the printer\n");
        return 1;
    }

    std::printf("Batch save of the memory switch and customize value screens (one change each)\n"
                "against a virtual printer KQ-R80 that restarts, vs the pauses the run itself\n"
                "made, slept again on the same clock right after it; %d runs per scale, ms\n",
                runs);
    std::printf("  %6s %7s %8s %11s %9s %7s %7s %7s %6s\n", "scale", "pauses", "nominal",
                "batch save", "waits", "extra", "before", "after", "ratio");
    int round = 0;
    bool goal = true;
    for (uint32_t scale : scales) {
        std::vector<double> run, floor, ratio, before, after;
        Sample s;
        for (int i = 0; i < runs; ++i) {
            if (!RunOnce(host, msw, cv, scale, round++, s)) return 1;
            run.push_back(s.runMs);
            floor.push_back(s.floorMs);
            ratio.push_back(s.runMs / s.floorMs);
            before.push_back(s.beforeMs);
            after.push_back(s.afterMs);
        }
        const double r = Median(ratio);
        std::printf("  %6u %7zu %8llu %11.1f %9.1f %7.1f %7.1f %7.1f %6.3f\n", scale, s.pauses,
                    static_cast<unsigned long long>(s.nominalMs), Median(run), Median(floor),
                    Median(run) - Median(floor), Median(before), Median(after), r);
        if (scale == 1 && r > 1.1) goal = false;
        if (scale == 1) kq::bench::PrintResult("batch-save", Median(run), Median(floor), "ms");
    }
    std::printf("before: press to the first pause (steps 32 to 34, the apply); after: end of the "
                "last pause to the result (reconnect, 51, 48)\n");
    std::printf("ratio: median of (batch save / waits) within each run; goal at most 1.1 in real "
                "time (scale 1): %s\n",
                std::find(scales.begin(), scales.end(), 1u) == scales.end() ? "not measured"
                : goal                                                      ? "met"
                                                                            : "missed");
    host.CloseAll();
    return 0;
}
