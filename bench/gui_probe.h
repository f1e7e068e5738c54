#pragma once
// How long a window's thread takes to handle a message: a prober thread posts
// time-stamped messages to the window every few milliseconds and the window
// notes when each is handled. For the GUI responsiveness benchmarks.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "base/win_handles.h"
#include "fw/app.h"

namespace kqbench {

inline constexpr UINT kProbe = WM_APP + 77;
inline constexpr DWORD kProbePaceMs = 5;

struct Latencies {
    Latencies() { ::QueryPerformanceFrequency(&frequency); }
    LARGE_INTEGER frequency{};
    std::vector<double> ms;
    std::atomic<int> count{0};
};

inline LRESULT CALLBACK NoteProbe(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (msg != kProbe) return ::DefSubclassProc(h, msg, wp, lp);
    auto* l = reinterpret_cast<Latencies*>(ref);
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    l->ms.push_back(1000.0 * static_cast<double>(now.QuadPart - static_cast<LONGLONG>(wp)) /
                    static_cast<double>(l->frequency.QuadPart));
    ++l->count;
    return 0;
}

// Posts a probe every few milliseconds until `stop`, or `count` probes.
inline void Prober(HWND frame, const std::atomic<bool>* stop, int count) {
    for (int i = 0; (count == 0 || i < count) && !(stop && stop->load()); ++i) {
        LARGE_INTEGER t{};
        ::QueryPerformanceCounter(&t);
        ::PostMessageW(frame, kProbe, static_cast<WPARAM>(t.QuadPart), 0);
        ::Sleep(kProbePaceMs); // the pace of the probes, not a wait for the GUI thread
    }
}

inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
    return v[i];
}

// `samples` more probes of the idle window, this thread pumping. Idle segments taken between
// the loaded ones share the machine's drift with them.
inline void ProbeIdle(HWND frame, Latencies& into, int samples) {
    ::SetWindowSubclass(frame, &NoteProbe, 1, reinterpret_cast<DWORD_PTR>(&into));
    const int target = into.count.load() + samples; // `into` may hold earlier segments
    std::thread prober(Prober, frame, nullptr, samples);
    fw::RunNestedLoop([&] { return into.count.load() >= target; });
    prober.join();
    ::RemoveWindowSubclass(frame, &NoteProbe, 1);
}

// Probes while `work` runs `runs` times on this thread; the number of runs that failed.
template <typename Work> int ProbeDuring(HWND frame, Latencies& into, int runs, Work&& work) {
    ::SetWindowSubclass(frame, &NoteProbe, 1, reinterpret_cast<DWORD_PTR>(&into));
    std::atomic<bool> stop{false};
    std::thread prober(Prober, frame, &stop, 0);
    int failures = 0;
    for (int i = 0; i < runs; ++i)
        failures += work() ? 0 : 1;
    stop = true;
    prober.join();
    kq::Handle none(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    fw::WaitPumping(none.get(), 100); // probes still on their way
    ::RemoveWindowSubclass(frame, &NoteProbe, 1);
    return failures;
}

} // namespace kqbench
