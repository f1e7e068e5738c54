/*
 * Gives the main window a status pane that paints the selected printer and port from the record
 * and answers the status messages from its stored error type, without reading the printer. Loading
 * reports 1 and the monitoring calls do nothing. The battery callback ignores its arguments. The
 * class is reachable only through MakeStatusPlaceholder as an IStatusPane.
 */
#include "app/placeholder_panes.h"

#include <string>

#include "base/bounded.h"
#include "fw/frame.h"
#include "fw/gdi.h"
#include "kq/command_line.h"
#include "kq/request_app.h"

namespace kq {

namespace {

constexpr COLORREF kStripLine = 0x8B2110; // red 0x10, green 0x21, blue 0x8B

void DrawStripLine(HDC dc, int y, int width) {
    fw::Brush line(::CreateSolidBrush(kStripLine));
    // The band is 3 pixels high across the whole width, starting at y.
    RECT r{0, y, width, y + 3};
    ::FillRect(dc, &r, line.get());
}

class StatusPlaceholder : public fw::View, public IStatusPane {
public:
    explicit StatusPlaceholder(const PaneContext& ctx) : record_(ctx.record) {
        // The window is created in the constructor, as child ctx.id of ctx.parent.
        Create(ctx.parent, ctx.id, {});
    }
    HWND Window() const override { return hwnd(); }
    void OnInitialUpdate() override { ::InvalidateRect(hwnd(), nullptr, TRUE); }
    void SetRecord(AppData* record) override { record_ = record; }
    void SetErrorTypes(int32_t current, int32_t shown) override {
        // current becomes the error type that the status queries report.
        current_ = current;
        shown_ = shown;
    }
    // Reports 1 without reading anything.
    int32_t LoadPrinterAllSetting() override { return 1; }
    void StartMonitoring() override {}
    void PauseMonitoring() override {}
    BatteryStatusProc BatteryProc() const override { return &Battery; }
    void* BatteryContext() override { return this; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
        case kMsgStatusRefresh:
            ::InvalidateRect(hwnd(), nullptr, TRUE);
            return 0;
        case kMsgStatusQuery:
            // wp carries the output pointer; a null pointer is skipped.
            if (auto* out = reinterpret_cast<int32_t*>(wp)) *out = current_;
            return 0;
        case kMsgStatusLoadSettings:
            return LoadPrinterAllSetting();
        case kMsgStatusErrorQuery:
            if (auto* out = reinterpret_cast<int32_t*>(wp)) *out = current_;
            // The ready flag is 1 unless the error type is 16. With the initial 0, or the 0 that
            // ConnectPanes sets, it is 1.
            if (auto* ready = reinterpret_cast<uint8_t*>(lp)) *ready = current_ != 16 ? 1 : 0;
            return 0;
        case kMsgStatusSecondValue:
            // Unlike the queries above, this one writes through lp, and always writes 0.
            if (auto* out = reinterpret_cast<int32_t*>(lp)) *out = 0;
            return 0;
        default:
            return fw::View::WindowProc(msg, wp, lp);
        }
    }

protected:
    void OnDraw(HDC dc) override {
        RECT rc{};
        ::GetClientRect(hwnd(), &rc);
        ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_WINDOW));
        // Drawn 6 pixels above the bottom, so the 3-pixel band ends 3 pixels above the client
        // edge.
        DrawStripLine(dc, rc.bottom - 6, rc.right);
        fw::SelectGuard font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetBkMode(dc, TRANSPARENT);
        std::wstring printer = L"Printer Name: ", port = L"Port: ";
        // Without a record only the two labels are drawn.
        if (record_) {
            printer += FixedText(record_->selected.port.printerName);
            port += FixedText(record_->selected.port.portName);
        }
        ::TextOutW(dc, 12, 6, printer.c_str(), static_cast<int>(printer.size()));
        ::TextOutW(dc, 12, 30, port.c_str(), static_cast<int>(port.size()));
    }

private:
    // The callback does nothing. BatteryProc hands it over with this pane as its context, so the
    // frame's registration still has a callback.
    static void __stdcall Battery(int32_t, void*) {}

    AppData* record_;
    int32_t current_ = 0;
    int32_t shown_ = 0;
};

} // namespace

std::unique_ptr<IStatusPane> MakeStatusPlaceholder(const PaneContext& ctx) {
    return std::make_unique<StatusPlaceholder>(ctx);
}

} // namespace kq
