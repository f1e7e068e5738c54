// How quickly the main window handles a message while the command emulator's
// set-up runs, compared side by side with the same window idle. The set-up
// takes the assignment tool branch: the port is closed, the tool stand-in
// runs for a second, the port is reopened. It runs where the printer
// information view runs it, in a setting view's operation on the form-view
// framework's worker behind the communication dialog, and then through the
// GUI-thread entry (the window's input off, the thread pumping). A prober
// thread posts time-stamped messages to the frame; the frame notes when each
// is handled. Prints p50 and p99 of each series and their ratios to idle.
// Goal: each loaded p99 within 3 times the idle p99, and under 50 ms.
//
// It installs the stand-ins where the utility looks for them and writes the
// real registry keys: run it in a prefix of its own
// (bench/setup_responsiveness_bench.sh).

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/bounded.h"
#include "bench/gui_probe.h"
#include "bench/result_line.h"
#include "fw/app.h"
#include "res/resource.h"
#include "status/port_connector.h"
#include "tests/app/recording_panes.h"
#include "tests/extools/installed_tools.h"
#include "views/base_form_view.h"
#include "views/form_view_ctrl.h"
#include "vprinter/vprinter_fixture.h"

namespace {

using namespace kqbench;

constexpr int kIdleSamples = 400;
constexpr int kSetups = 3;
constexpr int kToolMs = 1000;

// A setting view whose operation is the printer information read's step
// that computes the port-connector flag.
class CSetupView : public kq::CBaseFormView {
public:
    CSetupView() : CBaseFormView(IDD_PRINTER_SETTING_VIEW) { SetThreadProc(&Operation); }
    int32_t flag = -1;

private:
    static int Operation(void* p) {
        auto* view = static_cast<CSetupView*>(p);
        view->flag = view->Record() ? kq::extools::PortConnectorFlag(*view->Record()) : -1;
        return 1;
    }
};

void Print(const char* what, const Latencies& l, double i50, double i99) {
    const double p50 = Percentile(l.ms, 0.50), p99 = Percentile(l.ms, 0.99);
    std::printf("%-28s p50 %.3f ms  p99 %.3f ms  (%zu probes)  ratio to idle: p50 %.2f  p99 %.2f\n",
                what, p50, p99, l.ms.size(), i50 > 0 ? p50 / i50 : 0.0, i99 > 0 ? p99 / i99 : 0.0);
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
    kqtest::InstalledTools tools;
    if (!tools.Install(L"ZCPOSParser_journal.ini") ||
        !tools.LoadRegistry(L"port_device_flag_clear.reg")) {
        std::fprintf(stderr, "installation: %s\n", tools.error().c_str());
        return 1;
    }
    tools.ToolScript(L"DelayMs", std::to_wstring(kToolMs));

    kq::CKQCEx comm;
    std::unique_ptr<kq::AppData> record =
        tools.OpenPort(comm, L"descriptor_tool.ini", printer.pipeDevice());
    if (!record) {
        std::fprintf(stderr, "port: %s\n", tools.error().c_str());
        return 1;
    }
    kq::CopyBounded(record->langFolder, std::wstring_view(kq::test::InstalledLangFolder()));
    record->langId = 0x0409;

    kq::test::TestServices services;
    kq::test::RecordingFrame frame;
    kq::MainFrameEnv env;
    env.comm = &comm;
    if (!frame.Create(services, record.get(), std::move(env))) return 1;
    kq::CFormViewCtrl ctrl;
    auto owned = std::make_unique<CSetupView>();
    CSetupView* view = owned.get();
    ctrl.AddView(std::move(owned));
    if (ctrl.Initialize(frame.hwnd(), frame.frame->ContentPane(), record.get()) != 0) return 1;
    ::ShowWindow(view->hwnd(), SW_SHOW);

    Latencies idle, worker, entry;
    // Idle and loaded in turns, so that both see the same load of the machine. Each set-up
    // hands the port over: the tool's mark is taken away first.
    int workerFailures = 0, entryFailures = 0;
    for (int i = 0; i < kSetups; ++i) {
        ProbeIdle(frame.hwnd(), idle, kIdleSamples / (2 * kSetups));
        workerFailures += ProbeDuring(frame.hwnd(), worker, 1, [&] {
            view->flag = -1;
            return tools.DisconnectToolPort() && view->RunOperation(view->hwnd()) == 1 &&
                   view->flag == 1;
        });
        ProbeIdle(frame.hwnd(), idle, kIdleSamples / (2 * kSetups));
        entryFailures += ProbeDuring(frame.hwnd(), entry, 1, [&] {
            return tools.DisconnectToolPort() &&
                   kq::RunPortConnectorFlag(frame.hwnd(), *record) == 1;
        });
    }
    const int handedOver = [&] {
        const std::string log = tools.ToolLog();
        int n = 0;
        for (size_t at = log.find("done COM42"); at != std::string::npos;
             at = log.find("done COM42", at + 1))
            ++n;
        return n;
    }();

    const double i50 = Percentile(idle.ms, 0.50), i99 = Percentile(idle.ms, 0.99);
    std::printf("set-ups with a %d ms tool run: %d behind the dialog (%d failed), %d from the "
                "GUI thread (%d failed); the tool ran %d times\n",
                kToolMs, kSetups, workerFailures, kSetups, entryFailures, handedOver);
    std::printf("idle frame:                  p50 %.3f ms  p99 %.3f ms  (%zu probes)\n", i50, i99,
                idle.ms.size());
    Print("set-up behind the dialog:", worker, i50, i99);
    Print("set-up from the GUI thread:", entry, i50, i99);
    const double w99 = Percentile(worker.ms, 0.99), e99 = Percentile(entry.ms, 0.99);
    kq::bench::PrintResult("setup-dialog-p99", w99, i99, "ms");
    kq::bench::PrintResult("setup-entry-p99", e99, i99, "ms");
    const bool met = w99 <= 3 * i99 && w99 < 50.0 && e99 <= 3 * i99 && e99 < 50.0;
    std::printf("goal (each loaded p99 within 3x idle p99 and under 50 ms): %s\n",
                met ? "met" : "missed");
    frame.frame->DestroyWindow();
    comm.KQC_Close();
    return 0;
}
