#pragma once
// The base of every setting screen: a form view (a dialog template placed in
// the content pane) with the printer-operation controller, its language
// texts, the services it asked the main frame for, and the framework's
// operations on the plug-in data blocks.
//
// A view is created and owned by a CFormViewCtrl (views/form_view_ctrl.h),
// which sets the context (main frame, application data record) before the
// initial update. Plug-in modules link this library as the shell does.

#include <string>

#include "fw/dialog.h"
#include "kq/app_data.h"
#include "kq/app_info.h"
#include "kq/command_line.h"
#include "kq/kqcomm.h"
#include "kq/message_box.h"
#include "kq/model_info_manager.h"
#include "lang/lang_res_mgr.h"
#include "lang/local_resource.h"
#include "views/engine_comm_ctrl.h"
#include "views/form_rules.h"

namespace kq {

class CFormViewCtrl;

class CCommonFormView : public fw::FormView, public ILocalResource {
public:
    explicit CCommonFormView(UINT templateId);
    ~CCommonFormView() override;

    // The controller that created the view; it gives the main frame and the record.
    void SetContext(CFormViewCtrl* context) noexcept { context_ = context; }
    CFormViewCtrl* Context() const noexcept { return context_; }
    HWND MainFrame() const noexcept;
    AppData* Record() const noexcept;
    CEngineCommCtrl& Controller() noexcept { return comm_; }
    CommTimeouts Timeouts();

    // Start of the view (once): services, language texts, the initialised mark.
    void OnInitialUpdate() override;
    bool Initialized() const noexcept { return initialized_; }

    // ILocalResource: a view describes no control of its own.
    bool IsTargetControl(HWND) const override { return false; }
    bool HasControlClass(HWND, const wchar_t*) const override { return false; }

    // The framework's operations, in this order.
    virtual bool Reserved1() { return false; }
    virtual int32_t Reserved2() { return 1; }
    virtual int32_t Reserved3() { return 0; }
    virtual bool Reserved4() { return true; }
    virtual int32_t Reserved5() { return 0; }
    virtual int32_t Reserved6() { return 1; }
    virtual int32_t Reserved7() { return 1; }
    // Fills the three time-outs (OperationTimeouts); 1.
    virtual int32_t GetCommTimeouts(int32_t* first, int32_t* second, int32_t* third);
    // Enables the batch save strip's button (kMsgBatchSaveButton with 1).
    virtual void EnableBatchSaveButton();
    // The plug-in data blocks of the record's data manager: a caller's block,
    // or the controller's own (its header template's block id).
    virtual int32_t WriteBlock(int32_t blockId, void* image, int32_t size);
    virtual int32_t WriteOwnBlock(void* image, int32_t size);
    virtual int32_t ReadBlock(int32_t blockId, void* buffer, int32_t size);
    virtual int32_t ReadOwnBlock(void* buffer, int32_t size);
    virtual void SetValues(int32_t a, int32_t b, int32_t c, int32_t d);
    // Keeps the view on its parent's whole client area (on every resize).
    virtual void FitToParent();
    // Asks the main frame to close (posted WM_CLOSE).
    virtual void CloseApplication();
    // 15000, 30, 2000; 1.
    virtual int32_t GetCommTimeouts2(int32_t* first, int32_t* second, int32_t* third);

    // The screen of the view's own texts in the language files.
    virtual const wchar_t* ScreenName() const { return L"PRINTER_SETTING_VIEW"; }
    // Reads the printer's settings for the screen; the controller passes the
    // previous view's answer on (the printer information view stores the last).
    virtual int32_t ReadPrinterSettings(int32_t previous) { return previous; }

    // What the view asked for at its start (null when the frame had none).
    IMessageBox* MessageService() const noexcept { return messageBox_; }
    ICommandLineInfo* CommandLine() const noexcept { return commandLine_; }
    IAppInfo* AppInformation() const noexcept { return appInfo_; }
    IModelInfoManager* ModelInformation() const noexcept { return modelInfo_; }
    IKQCommEx* CommBinding() const noexcept { return commBinding_; }
    const CLangResMgr& Texts() const noexcept { return lang_; }
    const CLangResMgr& AppTexts() const noexcept { return appLang_; }
    const int32_t* Values() const noexcept { return values_; }
    bool EnglishWarningShown() const noexcept { return englishWarned_; }

    // Seam for the waits of the operation protocol (lock, reconnect pauses).
    void SetClock(Clock& clock) noexcept;
    Clock& TheClock() const noexcept { return *clock_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    // Asks the main frame for a service (kMsgServiceRequest); null when none.
    void* RequestService(uint32_t type) const;
    // Shows a message through the message service (nothing without one).
    int ShowMessage(uint32_t kind, const std::wstring& text) const;

private:
    void SelectTexts();

    CEngineCommCtrl comm_;
    CLangResMgr lang_;
    CLangResMgr appLang_;
    CFormViewCtrl* context_ = nullptr;
    IMessageBox* messageBox_ = nullptr;
    ICommandLineInfo* commandLine_ = nullptr;
    IAppInfo* appInfo_ = nullptr;
    IModelInfoManager* modelInfo_ = nullptr;
    IKQCommEx* commBinding_ = nullptr;
    bool initialized_ = false;
    bool englishWarned_ = false;
    int32_t values_[4] = {};
    Clock* clock_ = &SystemClock();
};

} // namespace kq
