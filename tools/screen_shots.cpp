// Pictures of the installed setting screens (KQMemSwitch.dll, KQCustomize.dll,
// KQPrinterTest.dll) in a main frame against a virtual printer, operated as an
// operator would, and the receipt the printer made of the test page printed
// from the printer test screen, and the batch save writing both list screens'
// changes to the printer, which restarts. For people to look at:
//   kq_screen_shots.exe OUTPUT_FOLDER
// BMP files (tools/screenshots.sh makes PNG files of them) and receipt_test_page.png.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "standins/plugins/common/screen_ids.h"
#include "standins/plugins/common/setting_list_ids.h"
#include "standins/plugins/common/setting_values.h"
#include "standins/plugins/printertest/printer_test_ids.h"
#include "tests/standins/screen_host.h"
#include "tools/batch_shots.h"
#include "tools/shots.h"

namespace {

bool WaitRead(kq::test::ScreenHost& host, int32_t block) {
    return kq::test::WaitFor([&] {
        auto e = host.Block(block);
        return !e.empty() && (e.front().flags & kq::screens::kEntryRead);
    });
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    INITCOMMONCONTROLSEX icc{sizeof icc,
                             ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_ANIMATE_CLASS};
    ::InitCommonControlsEx(&icc);
    const std::wstring out = std::wstring(argc > 1 ? argv[1] : L".") + L"\\";
    if (!_wgetenv(L"KQ_BUILD_DIR")) { // the build folder above this program's bin folder
        wchar_t exe[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
        _wputenv_s(L"KQ_BUILD_DIR", std::filesystem::path(exe).parent_path().parent_path().c_str());
    }
    kq::test::ScreenHost host;
    if (!host.Start()) {
        std::fprintf(stderr, "setting screens: %s\n", host.error().c_str());
        return 1;
    }
    using kq::test::ChooseComboText;
    using kq::test::ChooseRow;
    int failures = 0;
    auto save = [&](HWND view, const wchar_t* name) {
        kq::test::WaitFor([] { return false; }, 100);
        if (!view || !kqtools::SaveWindow(view, out + name)) ++failures;
    };

    // Memory switches as read from the printer, with one change not yet applied.
    kq::test::PluginModule* msw = host.Open(L"KQMemSwitch.dll");
    if (msw && WaitRead(host, kq::screens::kMemorySwitchBlock)) {
        ChooseRow(msw->View(), IDC_SET_LIST, L"Print head current");
        ChooseComboText(msw->View(), IDC_SET_VALUE, L"Reduced");
        save(msw->View(), L"screen_memory_switches.bmp");
    } else {
        ++failures;
    }
    // Customize values with the paper width chosen in the list.
    kq::test::PluginModule* cv = host.Open(L"KQCustomize.dll");
    if (cv && WaitRead(host, kq::screens::kCustomizeBlock)) {
        ChooseRow(cv->View(), IDC_SET_LIST, L"Paper width");
        save(cv->View(), L"screen_customize_values.bmp");
    } else {
        ++failures;
    }
    // The printer test after its test page, and the receipt the printer made of it.
    kq::test::PluginModule* test = host.Open(L"KQPrinterTest.dll");
    if (test) {
        kq::test::Click(test->View(), IDC_TEST_PAGE);
        const bool printed = kq::test::WaitFor(
            [&] { return host.printer.Control("receipts").rfind("ok 1", 0) == 0; });
        save(test->View(), L"screen_printer_test.bmp");
        const std::wstring receipt = host.printer.ReceiptPath();
        if (!printed || receipt.empty() ||
            !::CopyFileW(receipt.c_str(), (out + L"receipt_test_page.png").c_str(), FALSE))
            ++failures;
    } else {
        ++failures;
    }
    // The batch save strip writing both list screens' changes; the printer restarts.
    if (msw && cv) failures += kqtools::BatchSavePictures(host, msw, cv, out);
    host.CloseAll();
    return failures;
}
