#pragma once
// KQPrinterInfo.dll's screen: what the shell's printer information read found
// out about the connected printer (product name, manufacturer, firmware
// version, serial number, language, the name stored in the printer, whether
// the command emulator takes the port), and why it found nothing when it
// failed.
//
// The read itself is the shell's (the status strip runs it at connect, after
// a recovery and on request); the screen only shows its results: the
// identity from the printer information block (block 0x10001, which is the
// screen's block, registered by the shell before any plug-in) and the read's
// state from the main frame (kMsgPrinterInfoQuery), which also has the
// screen told after every read (kMsgPrinterInfoChanged). "Read Again" asks
// the frame for a new read (kMsgStatusLoadSettings).

#include <string>

#include "fw/gdi.h"
#include "kq/main_frame.h"
#include "kq/plugin_data.h"
#include "standins/plugins/common/plugin_screen.h"
#include "standins/plugins/common/screen_controls.h"
#include "standins/plugins/printerinfo/printer_info_rules.h"

namespace kq::screens {

class CPrinterInfoCtrl final : public CPluginScreen {
public:
    CPrinterInfoCtrl();
    // The block is the shell's: it registers it before the plug-ins, so the
    // defaults are asked for only by a host that did not; they are its zero
    // image.
    void SetDefaultData(int32_t blockId) override;
    // Nothing of its own to read: the read that calls it has just written the block.
    int32_t ReadPrinterSettings() override { return 1; }
    // 35 (batch save supported) is not ours to answer: nothing to write.
    int32_t CallFunction(int32_t code, intptr_t argument) override;

    // The block as the data manager holds it (zero when it has none).
    PrinterInfoBlock Block() const;
    // The read's state from the main frame, naming `listener` to be told
    // after every read; false without an answer.
    bool QueryState(HWND listener, PrinterInfoState& state) const;
    // Has the shell read the printer again (the communication dialog runs meanwhile).
    void ReadAgain() const;

protected:
    void Refresh() override;
    int MenuNameText() const override { return kTitleText; }

private:
    static constexpr int kTitleText = 20;
    void OnCreateViews() override;
};

class CPrinterInfoView : public CBaseFormView {
public:
    explicit CPrinterInfoView(CPrinterInfoCtrl& ctrl);
    // The printer information view's texts: its messages, labels and this screen's.
    const wchar_t* ScreenName() const override { return L"PRINTER_SETTING_VIEW"; }
    void OnInitialUpdate() override;
    // The fields and the line from the block and the read's state.
    void Refresh();
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    std::wstring Text(int id) const;
    std::wstring LineText(InfoLine line, int32_t result) const;

    CPrinterInfoCtrl& ctrl_;
    AnchoredControls layout_;
    fw::Font titleFont_;
};

} // namespace kq::screens
