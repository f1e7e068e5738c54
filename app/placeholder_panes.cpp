#include "app/placeholder_panes.h"

#include <string>

#include "base/bounded.h"
#include "fw/dialog.h"
#include "fw/frame.h"
#include "fw/gdi.h"
#include "kq/command_line.h"
#include "kq/request_app.h"
#include "res/resource.h"

namespace kq {

namespace {

constexpr COLORREF kStripLine = 0x8B2110; // red 0x10, green 0x21, blue 0x8B

void DrawStripLine(HDC dc, int y, int width) {
    fw::Brush line(::CreateSolidBrush(kStripLine));
    RECT r{0, y, width, y + 3};
    ::FillRect(dc, &r, line.get());
}

class BatchSavePlaceholder : public fw::FormView, public IBatchSavePane {
public:
    explicit BatchSavePlaceholder(const PaneContext& ctx) : fw::FormView(IDD_BATCH_SAVE) {
        if (Create(ctx.parent)) {
            ::SetWindowLongPtrW(hwnd(), GWLP_ID, static_cast<LONG_PTR>(ctx.id));
            ::ShowWindow(hwnd(), SW_SHOW);
        }
    }
    HWND Window() const override { return hwnd(); }
    void OnInitialUpdate() override {
        // No plug-in offers the batch save yet: the button stays hidden.
        ::ShowWindow(Item(IDC_BATCH_SAVE), SW_HIDE);
        initialized_ = true;
    }
    void Connect(IMainFrameHost*, AppData* record, IMessageBox*, IAppInfo*,
                 IModelInfoManager*) override {
        record_ = record;
    }
    void MarkChanged(int32_t mask) override {
        mask_ |= mask;
        changed_ = 1;
    }
    void ClearChanged() override {
        mask_ = 0;
        changed_ = 0;
    }
    uint8_t ChangedByte() const override { return changed_; }
    int32_t ChangedMask() const override { return mask_; }
    bool Initialized() const override { return initialized_; }
    void EnableButton(bool enable) override { ::EnableWindow(Item(IDC_BATCH_SAVE), enable); }
    bool MayCloseWithoutAsking() const override { return false; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_ERASEBKGND) {
            RECT rc{};
            ::GetClientRect(hwnd(), &rc);
            HDC dc = reinterpret_cast<HDC>(wp);
            ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_WINDOW));
            DrawStripLine(dc, 3, rc.right);
            return TRUE;
        }
        if (msg == WM_CTLCOLORDLG)
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        return fw::FormView::WindowProc(msg, wp, lp);
    }

private:
    AppData* record_ = nullptr;
    uint8_t changed_ = 0;
    int32_t mask_ = 0;
    bool initialized_ = false;
};

} // namespace

std::unique_ptr<IBatchSavePane> MakeBatchSavePlaceholder(const PaneContext& ctx) {
    return std::make_unique<BatchSavePlaceholder>(ctx);
}

} // namespace kq
