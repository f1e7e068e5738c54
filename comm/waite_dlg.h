#pragma once
// Starts an outside tool, waits on a worker thread until it has ended and then
// closes itself. The keyboard cannot end it; closing the window can.

#include <memory>
#include <string>

#include "base/win_handles.h"
#include "fw/dialog.h"

namespace kq {

class CWaiteDlg : public fw::Dialog {
public:
    static constexpr UINT kMsgToolEnded = WM_USER + 1; // wParam 1

    CWaiteDlg();
    ~CWaiteDlg() override;

    void SetTool(std::wstring path) { tool_ = std::move(path); }
    void SetTitle(std::wstring title) { title_ = std::move(title); }
    void SetMessage(std::wstring message) { message_ = std::move(message); }

    // After the dialog ended: whether the tool could be started, and why not.
    bool ToolStarted() const noexcept;
    DWORD LaunchError() const noexcept;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    struct Shared; // what the worker and the dialog share

protected:
    bool OnInitDialog() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    void EndAfterWorker();
    void ReleaseWorker();

    std::wstring tool_, title_, message_;
    std::shared_ptr<Shared> shared_;
    Handle worker_;
};

} // namespace kq
