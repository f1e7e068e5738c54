// The main frame as message hub: what it passes on to the panes, and the
// connect operation the menu view calls once.
#include "app/main_frame.h"

#include <algorithm>

#include "base/trace.h"
#include "kq/main_frame.h"

namespace kq {

// Forwards the query to the status pane synchronously and always returns 0, so the answer travels
// only through the pointers in wp and lp. StatusPlaceholder writes the error type through wp and a
// ready flag through lp.
int32_t CMainFrame::ErrorTypeQuery(WPARAM wp, LPARAM lp) {
    if (status_) ::SendMessageW(status_->Window(), kMsgStatusErrorQuery, wp, lp);
    return 0;
}

// Bits 8 to 15 of code become the menu view's first argument and bits 0 to 7 its second; higher
// bits are dropped. For example, 0x0312 gives 3 and 0x12.
int32_t CMainFrame::RouteRequest(int32_t code, intptr_t argument) {
    if (!menu_) return kFrameNoEntry;
    return menu_->RouteRequest((code >> 8) & 0xFF, code & 0xFF, argument);
}

// Returns 0 when there is no application object; otherwise it returns the application's answer
// unchanged.
int32_t CMainFrame::GetService(uint32_t type, void** out) {
    return env_.app ? env_.app->GetService(type, out) : 0;
}

// Counts nested long operations. An end without a matching start leaves the count at zero instead
// of going negative, and every end, matched or not, calls CloseIfPending, as OnCommWait does after
// its loop.
void CMainFrame::SetLongOperation(bool running) {
    if (running)
        ++longOperations_;
    else if (longOperations_ > 0)
        --longOperations_;
    if (!running) CloseIfPending();
}

// Without a menu view the result is 1; otherwise it is the menu's answer for code with argument 0.
int32_t CMainFrame::CurrentEntryCall(int32_t code) {
    return menu_ ? menu_->CallCurrent(code, 0) : 1; // no menu view: no current entry
}

// The screen that shows the printer information read's results asks for its
// state and to be told after every read; a window is taken once and forgotten
// when it is gone (a plug-in's screen goes with its module).
LRESULT CMainFrame::PrinterInfoQuery(HWND listener, PrinterInfoState* out) {
    // Destroyed windows are dropped first, so stale entries go even when the caller registers
    // nobody.
    std::erase_if(infoListeners_, [](HWND w) { return !::IsWindow(w); });
    // A window is added only when it is alive and not yet listed, so each listener gets one post
    // per change.
    if (listener && ::IsWindow(listener) &&
        std::find(infoListeners_.begin(), infoListeners_.end(), listener) == infoListeners_.end())
        infoListeners_.push_back(listener);
    // Registration has already happened at this point, even when there is no status pane or no out
    // pointer to fill.
    if (!status_ || !out) return 0;
    return ::SendMessageW(status_->Window(), kMsgPrinterInfoQuery, 0,
                          reinterpret_cast<LPARAM>(out));
}

// The listeners are pruned right before the posts. Posting, not sending, means the frame does not
// wait for any listener.
void CMainFrame::PrinterInfoChanged(WPARAM reads, LPARAM result) {
    std::erase_if(infoListeners_, [](HWND w) { return !::IsWindow(w); });
    for (HWND listener : infoListeners_)
        ::PostMessageW(listener, kMsgPrinterInfoChanged, reads, result);
}

// handled is set true up front and cleared only in the default case, so the caller knows which
// messages the frame took. Refresh is posted; the other status messages are sent so that any
// output pointers in wp or lp are filled before the call returns.
LRESULT CMainFrame::Relay(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = true;
    HWND status = status_ ? status_->Window() : nullptr;
    switch (msg) {
    case kMsgStatusRefresh:
        if (status) ::PostMessageW(status, msg, wp, lp);
        return 0;
    case kMsgStatusQuery:
    case kMsgStatusLoadSettings:
    case kMsgStatusEvaluationOff:
    case kMsgStatusEvaluationOn:
    case kMsgStatusSecondValue:
        if (status) ::SendMessageW(status, msg, wp, lp);
        return 0;
    case kMsgStatusErrorQuery:
        return ErrorTypeQuery(wp, lp);
    case kMsgPrinterInfoQuery:
        return PrinterInfoQuery(reinterpret_cast<HWND>(wp),
                                reinterpret_cast<PrinterInfoState*>(lp));
    case kMsgPrinterInfoChanged:
        PrinterInfoChanged(wp, lp);
        return 0;
    case kMsgRouteRequest:
        return RouteRequest(static_cast<int32_t>(wp), static_cast<intptr_t>(lp));
    case kMsgCurrentRefresh:
        // The refresh ignores the menu's answer; the consent message returns it.
        CurrentEntryCall(49);
        return 0;
    case kMsgCurrentConsent:
        return CurrentEntryCall(50);
    case kMsgGetMenuList:
        // lp carries where to store the menu list; a null lp is skipped, and the stored value is
        // null when there is no menu view.
        if (auto** out = reinterpret_cast<const MenuList**>(lp))
            *out = menu_ ? menu_->Menu() : nullptr;
        return 0;
    case kMsgSettingsChanged:
        if (batch_) batch_->MarkChanged(static_cast<int32_t>(lp));
        return 0;
    case kMsgSettingsWritten:
        if (batch_) batch_->ClearChanged();
        return 0;
    case kMsgSettingsChangedQuery:
        // Without a batch pane no settings count as changed.
        return batch_ ? batch_->ChangedByte() : 0;
    case kMsgBatchSaveButton:
        // The button is enabled only when wp is exactly 1 and disabled for any other value; 1 is
        // returned even when no batch pane exists.
        if (batch_ && batch_->Initialized()) batch_->EnableButton(wp == 1);
        return 1;
    case kMsgServiceRequest:
        return GetService(static_cast<uint32_t>(wp), reinterpret_cast<void**>(lp));
    default:
        handled = false;
        return 0;
    }
}

// Order matters here: the status pane is refreshed, then the record and services are handed on.
// The batch pane connects even when there is no status pane.
void CMainFrame::ConnectPanes(AppData* record) {
    if (status_) ::SendMessageW(status_->Window(), kMsgStatusRefresh, 0, 0);
    record_ = record;
    auto* messages = Service<IMessageBox>(kServiceMessageBox);
    auto* appInfo = Service<IAppInfo>(kServiceAppInfo);
    if (status_) status_->SetRecord(record);
    if (batch_)
        batch_->Connect(this, record, messages, appInfo,
                        Service<IModelInfoManager>(kServiceModelInfo2));
    // Without a status pane there is nothing to load or monitor.
    if (!status_) return;
    // The printer settings are loaded only when env_.commStatus is 0, after the error types are
    // reset to 0.
    if (env_.commStatus == 0) {
        status_->SetErrorTypes(0, 0);
        Trace(L"LoadPrinterAllSetting()");
        status_->LoadPrinterAllSetting();
        Trace(L"LoadPrinterAllSetting() out");
    }
    // Monitoring then starts and the battery callback is registered the same way ResumeStatus does
    // it.
    status_->StartMonitoring();
    if (CommLoaded())
        env_.comm->KQC_RegisterBatStatusProc(status_->BatteryProc(), status_->BatteryContext());
}

} // namespace kq
