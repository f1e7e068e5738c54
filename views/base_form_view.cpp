/*
 * Gives a setting view two engines from the engine registry and runs a printer operation under the
 * communication lock. OnInitialUpdate asks the main frame for the engine manager and takes the
 * device-information and customize-value engines. ReleaseEngines, called from the destructor,
 * hands back only the engines that were obtained. RunOperation calls BeforeOperation, enters the
 * lock, reopens the port through Reconnect, starts the controller's worker, and lets
 * AfterOperation decide the final answer. PortBinding lends Reconnect either the binding set from
 * outside or one the view makes on first use.
 */
#include "views/base_form_view.h"

#include <memory>

#include "comm/kqc.h"
#include "fw/app.h"
#include "kq/engine_exports.h"
#include "kq/request_app.h"
#include "views/port_reconnect.h"

namespace kq {

namespace {
constexpr wchar_t kOpenFailed[] = L"Cannot open the port of the printer.";

} // namespace

CBaseFormView::CBaseFormView(UINT templateId) : CCommonFormView(templateId) {}

CBaseFormView::~CBaseFormView() {
    ReleaseEngines();
}

void CBaseFormView::OnInitialUpdate() {
    CCommonFormView::OnInitialUpdate();
    engines_ = static_cast<IEngineManager*>(RequestService(kServiceEngines));
    // Without the engine manager both engine pointers stay null, so DeviceInfo and CustomizeValue
    // return null for the view's life.
    if (!engines_) return;
    void* engine = nullptr;
    if (engines_->GetEngine(kEngineDeviceInfo, &engine) == 0)
        deviceInfo_ = static_cast<IDeviceInfoManager*>(engine);
    // Reset so that a failed second lookup cannot leave the device-info engine in the pointer that
    // would be cast to the customize engine.
    engine = nullptr;
    if (engines_->GetEngine(kEngineCustomizeValue, &engine) == 0)
        customize_ = static_cast<ICustomizeValueManager*>(engine);
}

void CBaseFormView::ReleaseEngines() {
    if (!engines_) return;
    // A release is sent only for engines that were obtained, so a failed GetEngine is never
    // matched by a ReleaseEngine.
    if (deviceInfo_) engines_->ReleaseEngine(kEngineDeviceInfo);
    if (customize_) engines_->ReleaseEngine(kEngineCustomizeValue);
    deviceInfo_ = nullptr;
    customize_ = nullptr;
}

void CBaseFormView::SetThreadProc(CEngineCommCtrl::ThreadProc proc) {
    Controller().SetThreadProc(proc);
}

KQC& CBaseFormView::PortBinding() {
    if (portBinding_) return *portBinding_;
    // Made on the first call and kept; later calls return the same object.
    if (!ownBinding_) ownBinding_ = std::make_unique<KQC>(kKqCommLibrary);
    return *ownBinding_;
}

int CBaseFormView::Reconnect() {
    KQC* comm = &PortBinding();
    AppData* record = Record();
    PortDescriptor* port = record ? &record->selected.port : nullptr;
    int32_t result = kOpPortFailed;
    {
        // Input to the main window is off for this block only, and the reconnect runs while
        // messages are still pumped.
        fw::InputOff off(MainFrame());
        Clock& clock = TheClock();
        fw::RunWhilePumping([&] { result = ReconnectPort(*comm, port, clock); });
    }
    // Only an open failure reaches the operator; other failures go back to the caller silently.
    if (result == kOpOpenFailed)
        ShowMessage(kMsgWarning, AppTexts().TextOr(LangTable::ScreenMessages, 5, kOpenFailed));
    return result;
}

int CBaseFormView::RunOperation(HWND owner) {
    int result = BeforeOperation();
    if (result == 1) {
        AppData* record = Record();
        // The same operation as the worker's run below, which enters it again.
        CommLockGuard lock(record ? record->commLock : nullptr, &Controller());
        if (!lock.Enter(MainFrame(), static_cast<uint32_t>(Timeouts().first), TheClock())) {
            result = kOpIncomplete;
        } else {
            // The reconnect result is ignored, so the worker still starts after a failed reopen.
            Reconnect();
            result = owner && Controller().GetThreadProc()
                         ? Controller().RunOnWorker(this, owner, this, 1)
                         : kOpIncomplete;
        }
    }
    const int final = AfterOperation(result);
    // AfterOperation always runs, but its answer replaces the result only when the operation
    // reached 1; e.g. worker 1 and AfterOperation 0 give 0, while kOpIncomplete stays
    // kOpIncomplete.
    return result == 1 ? final : result;
}

} // namespace kq
