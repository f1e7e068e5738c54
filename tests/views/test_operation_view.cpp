/*
 * Asks the printer for its type name and then its product name through the communication binding,
 * and shows the answers in a label placed inside the view's frame. RunTest clears the previous
 * answers, resets both events, passes the view's window to RunOperation and shows the returned
 * code. The static Operation trampoline, registered in the constructor, forwards to Work. Work
 * reports progress at 10, 50, 90 and 100 percent. At the percentage set by HoldAt, Step signals
 * holding_ and then blocks on release_.
 */
#include "test_operation_view.h"

#include "base/text.h"
#include "res/resource.h"
#include "vprinter/protocol.h"

namespace kq::test {

namespace vp = kq::vprinter;

namespace {
// Total time Ask keeps polling for a matching reply. Each Read waits at most 500 ms, so roughly
// six reads fit before Ask gives up with kNoReply.
constexpr int kReplyWaitMs = 3000;
}

CTestOperationView::CTestOperationView()
    : CBaseFormView(IDD_PRINTER_SETTING_VIEW),
      release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      holding_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    SetThreadProc(&CTestOperationView::Operation);
}

CTestOperationView::~CTestOperationView() {
    ::CloseHandle(release_);
    ::CloseHandle(holding_);
}

void CTestOperationView::OnInitialUpdate() {
    CBaseFormView::OnInitialUpdate();
    SetItemText(IDC_PRINTER_INFO_FRAME, L"Test operation");
    // The frame's screen rectangle is mapped into this view's client coordinates as two points,
    // top-left and bottom-right. The label can then sit 16 px right of and 28 px below the frame's
    // corner, and it takes the view's font.
    RECT frame{};
    ::GetWindowRect(Item(IDC_PRINTER_INFO_FRAME), &frame);
    ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&frame), 2);
    label_ = ::CreateWindowExW(0, L"STATIC", L"Not run yet.", WS_CHILD | WS_VISIBLE | SS_LEFT,
                               frame.left + 16, frame.top + 28, 400, 60, hwnd(), nullptr, nullptr,
                               nullptr);
    ::SendMessageW(label_, WM_SETFONT, ::SendMessageW(hwnd(), WM_GETFONT, 0, 0), TRUE);
}

void CTestOperationView::SetItemText(int id, const wchar_t* text) {
    ::SetWindowTextW(Item(id), text);
}

int CTestOperationView::RunTest() {
    // Clearing the answers first means a failed run shows nothing left over from an earlier run.
    typeName_.clear();
    productName_.clear();
    ::ResetEvent(release_);
    ::ResetEvent(holding_);
    // The view's window goes to RunOperation; the code it returns is both displayed and handed
    // back to the caller.
    const int result = RunOperation(hwnd());
    ShowResult(result);
    return result;
}

int CTestOperationView::Operation(void* view) {
    return static_cast<CTestOperationView*>(view)->Work();
}

void CTestOperationView::Step(int percent) {
    // Progress is reported before the hold check, so the held percentage is already visible while
    // the worker waits. With holdAt_ 50, Step(50) blocks until Release. A holdAt_ of 0 never
    // matches because no step reports 0.
    Controller().ReportProgress(percent);
    if (holdAt_ != 0 && percent == holdAt_) {
        ::SetEvent(holding_);
        ::WaitForSingleObject(release_, INFINITE);
    }
}

int CTestOperationView::Ask(int field, std::string& text) {
    IKQCommEx* comm = CommBinding();
    // The int is cast straight to the protocol enum, so callers pass IdentityField values
    // converted to int.
    const vp::Bytes query = vp::EncodeIdentityQuery(static_cast<vp::IdentityField>(field));
    uint32_t written = 0;
    // Any nonzero return from the write ends the question with kWriteFailed, without reading
    // anything.
    if (comm->Write(query.data(), static_cast<uint32_t>(query.size()), &written, -1) != 0)
        return kWriteFailed;
    vp::ReplyReader reader;
    const ULONGLONG start = ::GetTickCount64();
    while (::GetTickCount64() - start < kReplyWaitMs) {
        uint8_t buf[80];
        uint32_t n = 0;
        // A failed read feeds nothing, but the inner loop still drains replies already buffered.
        // Replies of another kind or for another field are consumed and dropped.
        if (comm->Read(buf, sizeof buf, &n, 500) == 0) reader.Feed({buf, n});
        while (auto reply = reader.Next()) {
            if (reply->kind == vp::ReplyKind::Identity && static_cast<int>(reply->field) == field) {
                text = reply->text;
                return kDone;
            }
        }
    }
    return kNoReply;
}

int CTestOperationView::Work() {
    if (!CommBinding()) return kNoBinding;
    Step(10);
    // The first failing question ends the run with its code, so the product name is only asked
    // once the type name has arrived.
    if (int r = Ask(static_cast<int>(vp::IdentityField::TypeName), typeName_); r != kDone) return r;
    Step(50);
    if (int r = Ask(static_cast<int>(vp::IdentityField::ProductName), productName_); r != kDone)
        return r;
    Step(90);
    Step(100);
    return kDone;
}

void CTestOperationView::ShowResult(int result) {
    std::wstring text;
    if (result == kDone) {
        text = L"Type name: " + Utf8ToWide(typeName_) + L"\r\nProduct name: " +
               Utf8ToWide(productName_);
    } else {
        // Failures show only the number, for example "The operation ended with -103." for a reply
        // timeout.
        text = L"The operation ended with " + std::to_wstring(result) + L".";
    }
    ::SetWindowTextW(label_, text.c_str());
}

} // namespace kq::test
