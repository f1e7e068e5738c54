#include "comm/waite_dlg.h"

#include "res/resource.h"

namespace kq {

namespace {
DWORD WINAPI WaitForTool(void* param) {
    std::unique_ptr<std::shared_ptr<CWaiteDlg::Shared>> holder(
        static_cast<std::shared_ptr<CWaiteDlg::Shared>*>(param));
    CWaiteDlg::Shared& s = **holder;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring commandLine; // empty: the tool gets no arguments
    commandLine.push_back(L'\0');
    if (::CreateProcessW(s.tool.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                         CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi)) {
        s.started = true;
        Handle process(pi.hProcess), thread(pi.hThread);
        thread.reset(); // only the process is waited on
        ::WaitForSingleObject(process.get(), INFINITE);
    } else {
        // The dialog still ends; the caller can read why the tool did not run.
        s.error = ::GetLastError();
    }
    if (HWND dlg = s.dialog.load()) {
        ::SendNotifyMessageW(dlg, CWaiteDlg::kMsgToolEnded, 1, 0);
        s.notified = true;
    }
    ::SetEvent(s.done.get());
    return 0;
}
} // namespace

CWaiteDlg::CWaiteDlg() : fw::Dialog(IDD_WAITE) {}

CWaiteDlg::~CWaiteDlg() {
    ReleaseWorker();
}

bool CWaiteDlg::ToolStarted() const noexcept {
    return shared_ && shared_->started;
}
DWORD CWaiteDlg::LaunchError() const noexcept {
    return shared_ ? shared_->error.load() : 0;
}

bool CWaiteDlg::OnInitDialog() {
    SetText(title_.c_str());
    ::SetDlgItemTextW(hwnd(), IDC_WAITE_MESSAGE, message_.c_str());
    if (!tool_.empty()) {
        shared_ = std::make_shared<Shared>();
        shared_->tool = tool_;
        shared_->dialog = hwnd();
        // Manual reset and not signalled: waiting on it really waits for the worker.
        shared_->done.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        auto* param = new std::shared_ptr<Shared>(shared_);
        HANDLE h = starter_ ? starter_(&WaitForTool, param)
                            : ::CreateThread(nullptr, 0, &WaitForTool, param, 0, nullptr);
        if (h) {
            worker_.reset(h);
        } else {
            delete param;
            shared_->error = ::GetLastError();
            ::PostMessageW(hwnd(), kMsgToolEnded, 1, 0);
        }
    }
    return true;
}

LRESULT CWaiteDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kMsgToolEnded:
        if (wp == 1) EndAfterWorker();
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_RETURN || wp == VK_ESCAPE) return 0;
        break;
    case WM_CLOSE: // the operator closed the window
        ReleaseWorker();
        EndDialog(IDCANCEL);
        return 0;
    case WM_DESTROY:
        ReleaseWorker();
        break;
    default:
        break;
    }
    return Dialog::WindowProc(msg, wp, lp);
}

bool CWaiteDlg::OnCommand(WORD id, WORD code, HWND control) {
    // Enter and Escape arrive as IDOK and IDCANCEL: the keyboard cannot end it.
    if (id == IDOK || id == IDCANCEL) return true;
    return Dialog::OnCommand(id, code, control);
}

void CWaiteDlg::EndAfterWorker() {
    // Only a worker that was started sets the event; it does so right after
    // telling the dialog, and holds its own reference, so the wait is short
    // and bounded all the same.
    if (worker_ && shared_ && shared_->done)
        ::WaitForSingleObject(shared_->done.get(), kWorkerEndMs);
    worker_.reset();
    EndDialog(IDOK);
}

void CWaiteDlg::ReleaseWorker() {
    if (shared_) shared_->dialog = nullptr;
    worker_.reset();
}

} // namespace kq
