/*
 * Runs the batch write from a hidden form view. StartBatchWrite records the menu list and the
 * model's restart flag, then goes through RunOperation, whose worker calls the static BatchWrite.
 * DoBatchWrite runs on the worker thread. It packs the engines, port, clock and a progress
 * callback into a context for RunBatchWrite and keeps the certificate answer for
 * CertificateResult. Port adapts the view's binding and record to IBatchPort without showing
 * messages.
 */
#include "views/batch_save_view.h"

#include "comm/kqc.h"
#include "res/resource.h"
#include "views/port_reconnect.h"

namespace kq {

// The record's port through the view's binding, for the worker: no message.
class CBatchSaveView::Port final : public IBatchPort {
public:
    Port(KQC& binding, AppData* record, Clock& clock)
        : binding_(binding), record_(record), clock_(clock) {}
    int32_t Reconnect() override {
        // Without a record or a loaded library there is nothing to reopen; ReconnectPort's 0
        // becomes the batch write's 1, and other codes pass through unchanged.
        if (!record_ || !binding_.IsLoaded()) return kBatchNoObject;
        const int32_t rc = ReconnectPort(binding_, &record_->selected.port, clock_);
        return rc == 0 ? kBatchDone : rc;
    }
    void Close() override { binding_.KQC_Close(); }
    bool Select() override { return record_ && binding_.KQC_SetPort(&record_->selected.port) == 0; }

private:
    KQC& binding_;
    AppData* record_;
    Clock& clock_;
};

CBatchSaveView::CBatchSaveView() : CBaseFormView(IDD_BATCH_SAVE) {
    SetThreadProc(&CBatchSaveView::BatchWrite);
}

CBatchSaveView::~CBatchSaveView() = default;

int CBatchSaveView::StartBatchWrite(const MenuList* menu) {
    if (!menu) return kBatchNoObject;
    menu_ = menu;
    rebootCheck_ = ModelRestartsAfterSettings(ModelInformation());
    certificate_ = 0;
    PortBinding(); // made here, on the GUI thread, before the worker uses it
    return RunOperation(hwnd());
}

int CBatchSaveView::BatchWrite(void* view) {
    return view ? static_cast<CBatchSaveView*>(view)->DoBatchWrite() : kBatchNoView;
}

int CBatchSaveView::DoBatchWrite() {
    Port port(PortBinding(), Record(), TheClock());
    BatchWriteContext context;
    context.menu = menu_;
    context.deviceInfo = DeviceInfo();
    context.customize = CustomizeValue();
    context.port = &port;
    context.rebootCheck = rebootCheck_;
    context.clock = &TheClock();
    // The callback runs on the worker thread and forwards each percentage to the controller.
    context.progress = [this](int percent) { Controller().ReportProgress(percent); };
    const BatchWriteOutcome outcome = RunBatchWrite(context);
    certificate_ = outcome.certificate;
    return outcome.result;
}

} // namespace kq
