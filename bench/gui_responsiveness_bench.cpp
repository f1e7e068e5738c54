// How quickly the main window handles a message while a printer operation
// runs (the worker behind the communication dialog, the reconnect before it)
// against a slowed virtual printer, compared side by side with the same
// window idle. A prober thread posts time-stamped messages to the frame; the
// frame notes when each is handled. Prints p50 and p99 of both and their
// ratios. Goal: the loaded p99 within 3 times the idle p99, and under 50 ms.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/app/recording_panes.h"
#include "base/bounded.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "comm/connection_manager.h"
#include "fw/app.h"
#include "views/form_view_ctrl.h"
#include "tests/views/test_operation_view.h"
#include "vprinter/vprinter_fixture.h"

namespace {

constexpr UINT kProbe = WM_APP + 77;
constexpr int kIdleSamples = 400;
constexpr int kOperations = 5;
constexpr DWORD kPaceMs = 5;
constexpr int kPrinterDelayMs = 200;

struct Latencies {
    LARGE_INTEGER frequency{};
    std::vector<double> ms;
    std::atomic<int> count{0};
};

LRESULT CALLBACK NoteProbe(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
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
void Prober(HWND frame, const std::atomic<bool>* stop, int count) {
    for (int i = 0; (count == 0 || i < count) && !(stop && stop->load()); ++i) {
        LARGE_INTEGER t{};
        ::QueryPerformanceCounter(&t);
        ::PostMessageW(frame, kProbe, static_cast<WPARAM>(t.QuadPart), 0);
        ::Sleep(kPaceMs); // the pace of the probes, not a wait for the GUI thread
    }
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
    return v[i];
}

} // namespace

int main() {
    INITCOMMONCONTROLSEX icc{sizeof icc, 0xFF};
    ::InitCommonControlsEx(&icc);

    kq::test::VirtualPrinterOptions options;
    options.tcp = false;
    kq::test::VirtualPrinter printer(options);
    if (!printer.Start()) {
        std::fprintf(stderr, "virtual printer: %s\n", printer.error().c_str());
        return 1;
    }
    printer.Control("delay " + std::to_string(kPrinterDelayMs));

    kq::CConnectionManager manager;
    if (!manager.Binding().IsLoaded()) {
        std::fprintf(stderr, "KQComm.dll not found beside the benchmark\n");
        return 1;
    }
    kq::AppData record{};
    kq::CopyBounded(record.langFolder, std::wstring_view(kq::test::InstalledLangFolder()));
    record.langId = 0x0409;
    record.comm = manager.Binding().AsCommEx();
    record.selected.ifKind = kq::kIfPortText;
    record.selected.port.fromTextA = -1;
    record.selected.port.fromTextB = -1;
    record.selected.port.fromPortText = 1;
    kq::CopyBounded(record.selected.port.devicePath,
                    std::wstring_view(kq::Utf8ToWide(printer.pipeDevice())));

    kq::test::TestServices services;
    kq::test::RecordingFrame frame;
    kq::MainFrameEnv env;
    env.comm = &manager.Binding();
    if (!frame.Create(services, &record, std::move(env))) return 1;
    kq::CFormViewCtrl ctrl;
    auto owned = std::make_unique<kq::test::CTestOperationView>();
    kq::test::CTestOperationView* view = owned.get();
    ctrl.AddView(std::move(owned));
    if (ctrl.Initialize(frame.hwnd(), frame.frame->ContentPane(), &record) != 0) return 1;
    ::ShowWindow(view->hwnd(), SW_SHOW);

    Latencies idle, loaded;
    ::QueryPerformanceFrequency(&idle.frequency);
    loaded.frequency = idle.frequency;

    ::SetWindowSubclass(frame.hwnd(), &NoteProbe, 1, reinterpret_cast<DWORD_PTR>(&idle));
    std::thread idleProber(Prober, frame.hwnd(), nullptr, kIdleSamples);
    fw::RunNestedLoop([&] { return idle.count.load() >= kIdleSamples; });
    idleProber.join();
    ::RemoveWindowSubclass(frame.hwnd(), &NoteProbe, 1);

    // The same probes while operations run one after the other.
    ::SetWindowSubclass(frame.hwnd(), &NoteProbe, 1, reinterpret_cast<DWORD_PTR>(&loaded));
    int failures = 0;
    std::atomic<bool> stop{false};
    std::thread loadedProber(Prober, frame.hwnd(), &stop, 0);
    for (int i = 0; i < kOperations; ++i)
        if (view->RunTest() != kq::test::CTestOperationView::kDone) ++failures;
    stop = true;
    loadedProber.join();
    kq::Handle none(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    fw::WaitPumping(none.get(), 100); // probes still on their way
    ::RemoveWindowSubclass(frame.hwnd(), &NoteProbe, 1);

    const double i50 = Percentile(idle.ms, 0.50), i99 = Percentile(idle.ms, 0.99);
    const double l50 = Percentile(loaded.ms, 0.50), l99 = Percentile(loaded.ms, 0.99);
    std::printf("printer answers %d ms late; %d operations ran while probing (%d failed)\n",
                kPrinterDelayMs, kOperations, failures);
    std::printf("idle frame:   p50 %.3f ms  p99 %.3f ms  (%zu probes)\n", i50, i99, idle.ms.size());
    std::printf("during work:  p50 %.3f ms  p99 %.3f ms  (%zu probes)\n", l50, l99,
                loaded.ms.size());
    std::printf("ratio loaded/idle: p50 %.2f  p99 %.2f\n", i50 > 0 ? l50 / i50 : 0.0,
                i99 > 0 ? l99 / i99 : 0.0);
    const bool met = l99 <= 3 * i99 && l99 < 50.0;
    std::printf("goal (loaded p99 within 3x idle p99 and under 50 ms): %s\n",
                met ? "met" : "missed");
    frame.frame->DestroyWindow();
    return 0;
}
