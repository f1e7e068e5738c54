#pragma once
// The status strip at the top of the main window: which printer, through
// which port, whether it is ready or in which error state, and its battery.
//
// The communication library reports status words, link losses and battery
// values on its own threads; the callbacks only store the words (atomics)
// and post messages to the view, whose handlers evaluate them on the GUI
// thread into an error type and its text, and show a message box with the
// error code and correction hints the first time a serious error appears.
//
// Monitoring runs between StartMonitoring and PauseMonitoring (the main frame
// pauses it around every printer operation). An evaluation that arrives while
// it is paused, or while the view itself works with the port, is not acted on
// then: it is kept and run when monitoring resumes, or when the view's work
// has ended.
//
// After an error clears (a lost link that came back, above all) the view
// reads every setting of the printer again on models that may restart with
// other settings ("Support/RebootCheck"), unless the main frame runs a long
// operation (the batch write), which handles the restart itself.
//
// Files: util_status_view.cpp (creation, messages, labels, battery),
// status_monitor.cpp (callbacks, start and pause), status_evaluate.cpp
// (evaluation, extended status, recovery, error box), status_load.cpp
// (LoadPrinterAllSetting).

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "fw/dialog.h"
#include "fw/gdi.h"
#include "kq/model_info_manager.h"
#include "lang/lang_res_mgr.h"
#include "res/resource.h"
#include "status/printer_setting_view.h"
#include "views/panes.h"

namespace kq {

class CKQCEx;

// What the view can be given besides its pane context (tests, the picture command).
struct StatusViewOptions {
    PrinterSettingOptions info; // the printer information read
    Clock* clock = nullptr;     // pauses of the port reopen loop; null: the system clock
};

class CUtilStatusView : public fw::FormView, public IStatusPane {
public:
    // Messages the view handles besides the frame's (kq/main_frame.h).
    static constexpr UINT kMsgBattery = WM_USER + 205;
    static constexpr UINT kMsgEvaluate = WM_USER + 207; // wParam -1 word, 16 lost
    static constexpr UINT kMsgSecondValue = WM_USER + 208;
    static constexpr UINT kMsgNothing = WM_USER + 204;
    static constexpr WPARAM kEvaluateWord = static_cast<WPARAM>(-1);
    static constexpr WPARAM kEvaluateLost = 16;

    CUtilStatusView(const PaneContext& ctx, StatusViewOptions options = {});
    ~CUtilStatusView() override;

    // IPane
    HWND Window() const override { return hwnd(); }
    void OnInitialUpdate() override;

    // IStatusPane
    void SetRecord(AppData* record) override;
    void SetErrorTypes(int32_t current, int32_t shown) override;
    int32_t LoadPrinterAllSetting() override;
    void StartMonitoring() override;
    void PauseMonitoring() override;
    BatteryStatusProc BatteryProc() const override { return &BatteryCallback; }
    void* BatteryContext() override { return this; }

    // What tests and the picture command look at.
    int32_t ErrorType() const noexcept { return currentType_; }
    int32_t ShownType() const noexcept { return shownType_; }
    bool InError() const noexcept { return inError_; }
    bool Monitoring() const noexcept { return monitoring_; }
    bool EvaluationOn() const noexcept { return evaluationOn_; }
    bool MessageBoxOpen() const noexcept { return boxOpen_; }
    int BatteryPicture() const noexcept { return batteryBitmap_; }
    int LoadCount() const noexcept { return loads_; }
    std::wstring StatusText() const { return GetText(Item(IDC_STATUS_TEXT)); }
    std::wstring PrinterLine() const { return GetText(Item(IDC_STATUS_PRINTER)); }
    std::wstring PortLine() const { return GetText(Item(IDC_STATUS_PORT)); }
    CPrinterSettingViewCtrl& InfoController() noexcept { return *info_; }
    // kMsgPrinterInfoQuery: the state of the printer information read (1).
    LRESULT OnPrinterInfoQuery(PrinterInfoState* out) const;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // util_status_view.cpp
    bool OnEraseBackground(HDC dc);
    LRESULT OnControlColor(HDC dc);
    void OnRefreshLabels();
    void OnStatusQuery(int32_t* out) const;
    void OnErrorQuery(int32_t* type, uint8_t* ready) const;
    void OnBattery(uint16_t value);
    void SetStatusText(int32_t type);
    std::wstring Text(int id, const wchar_t* fallback) const;
    std::wstring ModelName() const;
    int32_t StartMode() const;
    void HideStatusArea();
    template <typename T> T* Service(uint32_t type) const {
        void* p = nullptr;
        if (host_) host_->GetService(type, &p);
        return static_cast<T*>(p);
    }
    // status_monitor.cpp
    static void __stdcall RawStatusCallback(int32_t type, void* data, void* context);
    static void __stdcall StatusProcedure(int32_t status, void* context);
    static void __stdcall BatteryCallback(int32_t status, void* context);
    bool SwitchAutoStatusOn();
    void Unregister();
    // status_evaluate.cpp
    void OnEvaluate(WPARAM w);
    void Evaluate(WPARAM w, bool force);
    int32_t AskExtendedStatus(int32_t chosen);
    void Recover();
    void ShowErrorMessage(int32_t type);
    void Defer(WPARAM w);
    void RunDeferred();
    // status_load.cpp
    bool ReopenPort(Clock& clock);
    void TakeSettingItems();
    bool LongOperation() const;
    // printer_info_state.cpp
    void NoteRead(int32_t result, bool ran);

    IMainFrameHost* host_;
    AppData* record_;
    CKQCEx* comm_;
    StatusViewOptions options_;
    std::unique_ptr<CPrinterSettingViewCtrl> info_;
    CLangResMgr lang_; // "PRT_STATUS"
    bool textsLoaded_ = false;

    // Written by the library's threads, read by the GUI thread.
    std::atomic<uint32_t> current_{0};
    std::atomic<uint32_t> previous_{0};
    std::atomic<uint32_t> second_{0};
    std::atomic<bool> linkLost_{false}; // a loss reported since the last evaluation
    std::atomic<HWND> window_{nullptr}; // the callbacks' target; null once the view goes

    int32_t currentType_ = 16; // no communication until connected
    int32_t shownType_ = -1;
    bool inError_ = true;
    bool evaluationOn_ = true;
    bool pending_ = false;
    bool evaluated_ = false;     // a word was evaluated since the view was made
    uint32_t lastEvaluated_ = 0; // ... and which one
    bool monitoring_ = false;
    bool registered_ = false;
    bool boxOpen_ = false;
    int busy_ = 0;              // the view works with the port (or pumps for it)
    bool deferred_ = false;     // an evaluation waits for monitoring or the end of the work
    bool deferredLost_ = false; // ... and one of them reported lost communication
    uint16_t battery_ = 0;
    bool batteryShown_ = false;
    int batteryBitmap_ = 0;
    fw::Bitmap batteryPicture_;
    bool itemsHanded_ = false;
    std::vector<PrinterSettingsReader> items_;
    int loads_ = 0;
    bool loading_ = false;
    int32_t lastResult_ = 0; // the last printer information read's (NoteRead)
    int lastError_ = -1;
};

// The pane factory's default: the status strip.
std::unique_ptr<IStatusPane> MakeStatusView(const PaneContext& ctx, StatusViewOptions options = {});

} // namespace kq
