// The status strip's evaluation (GUI thread): status word to error type, the
// extended status of types 3 and 5, the recovery after an error cleared, and
// the error message box with its code and correction hints.
#include <algorithm>

#include "base/bounded.h"
#include "base/text.h"
#include "comm/kqc.h"
#include "fw/app.h"
#include "kq/app_info.h"
#include "kq/localize_manager.h"
#include "kq/main_frame.h"
#include "kq/message_box.h"
#include "kq/request_app.h"
#include "status/status_rules.h"
#include "status/util_status_view.h"
#include "views/engine_comm_ctrl.h"

namespace kq {

namespace {
constexpr wchar_t kStatusScreen[] = L"PRT_STATUS";
constexpr wchar_t kCorrectionScreen[] = L"DLG_ERR_CORR_MSG";
constexpr uint32_t kExtendedReplyCap = 80;
constexpr int32_t kExtendedReadMs = 3000;
constexpr char kRebootCheck[] = "Support/RebootCheck";
} // namespace

void CUtilStatusView::Defer(WPARAM w) {
    deferred_ = true;
    if (w == kEvaluateLost) deferredLost_ = true;
}

void CUtilStatusView::RunDeferred() {
    if (!deferred_ || !monitoring_ || busy_ > 0 || !hwnd()) return;
    const WPARAM w = deferredLost_ ? kEvaluateLost : kEvaluateWord;
    deferred_ = false;
    deferredLost_ = false;
    ::PostMessageW(hwnd(), kMsgEvaluate, w, 0);
}

void CUtilStatusView::OnEvaluate(WPARAM w) {
    if (!evaluationOn_) return;
    // Paused (a printer operation's modal loop runs), or the view works with
    // the port itself: the evaluation runs once that is over.
    if (!monitoring_ || busy_ > 0) {
        Defer(w);
        return;
    }
    Evaluate(w, false);
}

void CUtilStatusView::Evaluate(WPARAM w, bool force) {
    const uint32_t current = current_.load();
    // A link lost since the last evaluation, even when it is back already.
    const bool lostMeanwhile = linkLost_.exchange(false);
    if (pending_ || force) {
        pending_ = false;
    } else if (!lostMeanwhile &&
               (current == previous_.load() || (evaluated_ && current == lastEvaluated_))) {
        // The words are read when the message is handled, not when it was
        // posted: of several evaluations queued meanwhile (automatic status
        // switched on again, a pause) only the first acts on a word, so one
        // word shows its message box once.
        return;
    }
    evaluated_ = true;
    lastEvaluated_ = current;
    // A link that was lost counts as an error that cleared once a word came
    // on the new connection: the recovery runs even when the loss itself was
    // never evaluated (it came and went while an operation ran).
    if (lostMeanwhile) inError_ = true;
    const bool wasInError = inError_;
    const status::Evaluation e = status::EvaluateStatusWord(
        current, w == kEvaluateLost || lostMeanwhile, currentType_, inError_);
    inError_ = e.inError;
    int32_t type = e.type;
    if (e.askExtended) type = AskExtendedStatus(type);
    currentType_ = type;
    if (type != shownType_) SetStatusText(type);
    if (!inError_ && wasInError && !LongOperation()) Recover();
    ShowErrorMessage(type);
}

int32_t CUtilStatusView::AskExtendedStatus(int32_t chosen) {
    // Within a long operation the port is the operation's; nor is it taken
    // from a printer operation that holds the communication lock.
    if (!comm_ || !comm_->IsLoaded() || LongOperation()) return chosen;
    // An operation's own thread may enter its lock again: the guard tells it apart.
    CommLockGuard lock(record_ ? record_->commLock : nullptr);
    if (!lock.TryEnter()) return chosen;
    uint8_t reply[kExtendedReplyCap] = {};
    uint32_t got = 0;
    KQResult rc = kKqcNotLoaded;
    ++busy_;
    {
        fw::InputOff off(host_ ? host_->FrameWindow() : nullptr);
        fw::RunWhilePainting([&] {
            comm_->KQC_Close();
            comm_->KQC_Open(1);
            uint32_t written = 0;
            comm_->SetFlowCtrlForced(1);
            comm_->Write(status::kExtendedRequest, 4, &written, -1);
            comm_->SetFlowCtrlForced(0);
            rc = comm_->KQC_Read(reply, kExtendedReplyCap, &got, kExtendedReadMs);
            // The reopened connection starts without automatic status.
            SwitchAutoStatusOn();
        });
    }
    --busy_;
    RunDeferred();
    if (rc != kKqcOk) return chosen;
    return status::TypeFromExtendedStatus(reply, std::min(got, kExtendedReplyCap), chosen);
}

void CUtilStatusView::Recover() {
    // The screen attached to the strip (the current one) shows its block again.
    if (HWND frame = host_ ? host_->FrameWindow() : nullptr)
        ::SendMessageW(frame, kMsgCurrentRefresh, 0, 0);
    auto* model = Service<IModelInfoManager>(kServiceModelInfo2);
    char value[64] = {};
    // The printer may have restarted with other settings: read them all again.
    if (model && model->GetValueByPath(kRebootCheck, value, sizeof value, nullptr, 0))
        LoadPrinterAllSetting();
}

void CUtilStatusView::ShowErrorMessage(int32_t type) {
    const status::ErrorTypeInfo* info = status::FindErrorType(type);
    if (!info || !info->messageBox || boxOpen_) return;
    auto* messages = Service<IMessageBox>(kServiceMessageBox);
    auto* localize = Service<ILocalizeManager>(kServiceLocalize);
    if (!messages) return;
    boxOpen_ = true;
    const std::wstring model = ModelName();
    CLangResMgr texts;
    if (localize && localize->PrepareScreen(kStatusScreen, texts))
        texts.LoadScreen(kCorrectionScreen);
    std::wstring text;
    if (texts.GetText(LangTable::ScreenStrings, info->textId, text) != 0)
        text = texts.TextOr(LangTable::ScreenMessages, info->textId);
    // The model name goes into the type's own text, before anything else is
    // added: no language text is ever a format.
    if (info->modelNameInText) text = ReplacePercentS(text, model, 1);
    if (info->code) {
        text += L"  [";
        text += info->code;
        text += L"]\r\n\r\n\r\n";
    } else {
        text += L"\r\n\r\n\r\n";
    }
    for (int line = 1; info->correctionGroup && line <= status::kMaxCorrectionLines; ++line) {
        std::wstring hint;
        if (texts.GetText(LangTable::ScreenMessages,
                          status::CorrectionLineId(info->correctionGroup, line), hint) != 0 ||
            hint.empty())
            break;
        if (hint.size() > status::kMaxCorrectionLineLength)
            hint.resize(status::kMaxCorrectionLineLength);
        text += hint;
        text += L"\r\n";
    }
    auto* appInfo = Service<IAppInfo>(kServiceAppInfo);
    const std::wstring caption = appInfo ? appInfo->GetUtilityName() : L"";
    HWND owner = host_ ? host_->FrameWindow() : nullptr;
    messages->Show(owner, MB_ICONERROR, text.c_str(), caption.c_str());
    boxOpen_ = false;
}

} // namespace kq
