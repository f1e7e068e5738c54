#pragma once
// The form view that runs the batch write: hidden, created by the batch save
// pane's controller as a child of the main window, it runs the write through
// the operation protocol of the form views (RunOperation: the communication
// lock, the reconnect, the worker behind the communication dialog, which it
// owns).

#include <atomic>

#include "kq/main_frame.h"
#include "views/base_form_view.h"
#include "views/batch_write.h"

namespace kq {

class CBatchSaveView : public CBaseFormView {
public:
    CBatchSaveView();
    ~CBatchSaveView() override;

    // -5000 without a list; otherwise RunOperation with the batch write as
    // the worker procedure and the view as the dialog's owner.
    int StartBatchWrite(const MenuList* menu);
    // The certificate plug-in's answer to step 38 in the last run (0 at the start of each).
    int32_t CertificateResult() const noexcept { return certificate_.load(); }

    // The worker procedure: -9998 without a view.
    static int BatchWrite(void* view);

private:
    class Port;
    int DoBatchWrite();

    const MenuList* menu_ = nullptr;
    bool rebootCheck_ = false;
    std::atomic<int32_t> certificate_{0};
};

} // namespace kq
