#pragma once
// KQPrinterTest.dll's screen: print the printer's own test page, feed and
// cut, open the cash drawer, each through the engine that does it, behind the
// main window's communication dialog. Its options (lines to feed, cut type,
// drawer pin and pulse, the rolling pattern) are kept in its block.

#include <memory>
#include <mutex>
#include <string>

#include "fw/gdi.h"
#include "standins/plugins/common/plugin_screen.h"
#include "standins/plugins/common/screen_controls.h"
#include "standins/plugins/common/setting_values.h"

namespace kq::screens {

// The options, as entries of the block.
enum TestOption : uint32_t {
    kOptFeedLines = 1, // lines fed before the cut
    kOptCutType = 2,   // 0 full, 1 partial
    kOptDrawerPin = 3, // 0 pin 2, 1 pin 5
    kOptPulseMs = 4,   // drawer pulse, ms
    kOptPattern = 5,   // 1: the test page with a rolling pattern
};

class CPrinterTestView;

class CPrinterTestCtrl final : public CPluginScreen {
public:
    CPrinterTestCtrl();
    SettingValues Options() const;
    uint32_t Option(TestOption key) const;
    // GUI thread: an option chosen on the screen (kept in the block).
    void SetOption(TestOption key, uint32_t value);

    // Printer work on the worker; 1 done or the engine's failure.
    int32_t PrintTestPage(bool pattern, int32_t& printed);
    int32_t FeedAndCut(uint32_t lines, uint32_t cutType);
    int32_t OpenDrawer(uint32_t pin, uint32_t pulseMs);

    void SetDefaultData(int32_t blockId) override;
    // No printer setting to read: 1.
    int32_t ReadPrinterSettings() override { return 1; }

protected:
    int32_t PrepareScreen() override;
    void Refresh() override;

private:
    void OnCreateViews() override;
    void Store();
    void LoadFromBlock();

    mutable std::mutex mutex_;
    SettingValues options_;
    IPrinterTestManager* test_ = nullptr;
    ICutPaperCtrlManager* cutter_ = nullptr;
    IPeripheralEquipmentManager* drawer_ = nullptr;
};

class CPrinterTestView : public CBaseFormView {
public:
    explicit CPrinterTestView(CPrinterTestCtrl& ctrl);
    const wchar_t* ScreenName() const override { return L"PRINTER_TEST_VIEW"; }
    void OnInitialUpdate() override;
    // The option controls from the controller's options.
    void Refresh();

    // The three actions behind the communication dialog: the operation's result.
    enum class Action { TestPage, FeedAndCut, OpenDrawer };
    int RunAction(Action action);

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    static int Work(void* view);
    int DoAction();
    void OnOptionChosen(int control);
    std::wstring Text(int id) const;

    CPrinterTestCtrl& ctrl_;
    Action action_ = Action::TestPage;
    SettingValues options_; // the options the running action uses
    int32_t printed_ = 0;   // the engine's count of test prints after a test page
    AnchoredControls layout_;
    fw::Font titleFont_;
};

} // namespace kq::screens
