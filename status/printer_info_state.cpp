// What the printer information read leaves for the screen that shows its
// results (kMsgPrinterInfoQuery), and the report after every read
// (kMsgPrinterInfoChanged), which the frame passes on to that screen.
#include "kq/main_frame.h"
#include "status/util_status_view.h"

namespace kq {

// The contract's codes are the read's own.
static_assert(kPrinterInfoNotRead == kInfoNotRead);
static_assert(kPrinterInfoNoLibrary == kInfoNoLibrary);

void CUtilStatusView::NoteRead(int32_t result, bool ran) {
    lastResult_ = result;
    // Without the read (the port could not be opened again) no message was shown.
    lastError_ = ran && info_->View() ? info_->View()->LastError() : kPrinterInfoNoError;
    if (HWND frame = host_ ? host_->FrameWindow() : nullptr)
        ::PostMessageW(frame, kMsgPrinterInfoChanged, static_cast<WPARAM>(loads_),
                       static_cast<LPARAM>(result));
}

LRESULT CUtilStatusView::OnPrinterInfoQuery(PrinterInfoState* out) const {
    if (!out) return 0;
    // loads_ counts every read that started; the one running has not ended.
    out->reads = loading_ ? loads_ - 1 : loads_;
    out->result = out->reads > 0 ? lastResult_ : 0;
    out->error = out->reads > 0 ? lastError_ : kPrinterInfoNoError;
    out->running = loading_ ? 1 : 0;
    return 1;
}

} // namespace kq
