#pragma once
// A setting view that runs printer operations: engine access (device
// information and customize value engines, held for the view's life) and the
// operation itself, RunOperation: BeforeOperation, Reconnect, the worker
// behind the communication dialog, AfterOperation.
//
// The communication lock is held from before the port is reopened until the
// operation has ended, so no other thread's operation sees its port closed
// and reopened under it. Reconnect's opens run away from the GUI thread: the
// main window stays painted with its input off meanwhile.

#include <memory>

#include "kq/engine_managers.h"
#include "views/common_form_view.h"

namespace kq {

class KQC;

class CBaseFormView : public CCommonFormView {
public:
    explicit CBaseFormView(UINT templateId);
    ~CBaseFormView() override;

    // Start: CCommonFormView's, then engines 1 and 3 from the engine registry.
    void OnInitialUpdate() override;

    // The operations CBaseFormView adds, in this order.
    virtual void SetThreadProc(CEngineCommCtrl::ThreadProc proc);
    // 1 -> Reconnect (its outcome does not stop the operation) -> the worker
    // (kind 1) when an owner and a thread procedure are given, else -25 ->
    // AfterOperation. The worker's result when BeforeOperation gave 1 and the
    // worker gave 1, then AfterOperation's answer; otherwise the failing result.
    virtual int RunOperation(HWND owner);
    virtual int BeforeOperation() { return 1; }
    virtual int AfterOperation(int) { return 1; }

    // Closes and reopens the record's port (views/port_reconnect.h); 0, -60
    // after the warning (message 5 of "KQ_UTILITY_APP"), or -68.
    int Reconnect();

    IDeviceInfoManager* DeviceInfo() const noexcept { return deviceInfo_; }
    ICustomizeValueManager* CustomizeValue() const noexcept { return customize_; }

    // The binding Reconnect uses; by default the communication library is
    // bound by its plain name for the reconnect (the process's one library).
    void SetPortBinding(KQC* binding) noexcept { portBinding_ = binding; }

protected:
    // The binding set, or the view's own, made at the first use.
    KQC& PortBinding();

private:
    void ReleaseEngines();

    IEngineManager* engines_ = nullptr;
    IDeviceInfoManager* deviceInfo_ = nullptr;
    ICustomizeValueManager* customize_ = nullptr;
    KQC* portBinding_ = nullptr;
    std::unique_ptr<KQC> ownBinding_;
};

} // namespace kq
