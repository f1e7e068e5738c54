#pragma once
// A setting view for tests and pictures (never installed): its printer
// operation asks the printer for its type and product names through the
// communication binding of the application data record, reporting progress
// on the way, behind the communication dialog. Against the virtual printer it
// runs the whole protocol end to end: reconnect, worker, dialog, result.

#include <windows.h>

#include <atomic>
#include <string>

#include "views/base_form_view.h"

namespace kq::test {

class CTestOperationView : public CBaseFormView {
public:
    // Results of the operation.
    static constexpr int kDone = 1;
    static constexpr int kNoBinding = -101;
    static constexpr int kWriteFailed = -102;
    static constexpr int kNoReply = -103;

    CTestOperationView();
    ~CTestOperationView() override;

    void OnInitialUpdate() override;

    // The operation behind the dialog; the result label shows the outcome.
    int RunTest();

    // What the printer answered (read after RunTest returned).
    const std::string& TypeName() const { return typeName_; }
    const std::string& ProductName() const { return productName_; }
    // For pictures and benchmarks: the worker stops at this percentage until
    // Release() (0: never stops).
    void HoldAt(int percent) { holdAt_ = percent; }
    void Release() { ::SetEvent(release_); }
    // Set when the worker reached its hold.
    HANDLE Holding() const { return holding_; }

private:
    static int Operation(void* view);
    int Work();
    int Ask(int field, std::string& text); // kDone, kWriteFailed or kNoReply
    void Step(int percent);
    void ShowResult(int result);
    void SetItemText(int id, const wchar_t* text);

    std::string typeName_;
    std::string productName_;
    std::atomic<int> holdAt_{0};
    HANDLE release_ = nullptr;
    HANDLE holding_ = nullptr;
    HWND label_ = nullptr;
};

} // namespace kq::test
