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
#include "bench/gui_probe.h"
#include "bench/result_line.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "comm/connection_manager.h"
#include "fw/app.h"
#include "views/form_view_ctrl.h"
#include "tests/views/test_operation_view.h"
#include "vprinter/vprinter_fixture.h"

namespace {

using namespace kqbench;

constexpr int kIdleSamples = 400;
constexpr int kOperations = 5;
constexpr int kPrinterDelayMs = 200;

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
    // Idle and loaded in turns, so that both see the same load of the machine: a share of the
    // idle probes, then the same probes while one operation runs, and again.
    int failures = 0;
    for (int i = 0; i < kOperations; ++i) {
        ProbeIdle(frame.hwnd(), idle, kIdleSamples / kOperations);
        failures += ProbeDuring(frame.hwnd(), loaded, 1, [&] {
            return view->RunTest() == kq::test::CTestOperationView::kDone;
        });
    }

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
    kq::bench::PrintResult("gui-p99", l99, i99, "ms");
    std::printf("goal (loaded p99 within 3x idle p99 and under 50 ms): %s\n",
                met ? "met" : "missed");
    frame.frame->DestroyWindow();
    return 0;
}
