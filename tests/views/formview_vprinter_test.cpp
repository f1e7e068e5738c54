// A setting view's operation end to end against the virtual printer: the
// reconnect through the communication library (the stand-in, bound by its
// plain name as a plug-in binds it), the worker behind the communication
// dialog with its animation and progress, and the printer's answers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "base/bounded.h"
#include "base/text.h"
#include "comm/connection_manager.h"
#include "formview_fixture.h"
#include "test_operation_view.h"
#include "vprinter/vprinter_fixture.h"

namespace {

using namespace kq;
using kq::test::CTestOperationView;
using kq::test::RecordingFrame;
using kq::test::TestServices;

class OperationOnThePrinter : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer_.Start()) << printer_.error();
        ASSERT_TRUE(manager_.Binding().IsLoaded());
        kq::test::UseInstalledTexts(record_);
        record_.comm = manager_.Binding().AsCommEx();
        record_.selected.ifKind = kIfPortText;
        PortDescriptor& port = record_.selected.port;
        port.fromTextA = -1;
        port.fromTextB = -1;
        port.fromPortText = 1;
        CopyBounded(port.devicePath, std::wstring_view(Utf8ToWide(printer_.pipeDevice())));
        MainFrameEnv env;
        env.prepareCommDialog = [this](CCommStateDlg& dlg) {
            dlg.SetMinimumShown(200);
            if (onDialog_) onDialog_(dlg);
        };
        env.comm = &manager_.Binding();
        ASSERT_TRUE(frame_.Create(services_, &record_, std::move(env)));
        auto view = std::make_unique<CTestOperationView>();
        view_ = view.get();
        ctrl_.AddView(std::move(view));
        ASSERT_EQ(0, ctrl_.Initialize(frame_.hwnd(), frame_.frame->ContentPane(), &record_));
        ::ShowWindow(view_->hwnd(), SW_SHOW);
    }
    void TearDown() override { manager_.Disconnect(); }

    kq::test::VirtualPrinter printer_;
    CConnectionManager manager_;
    TestServices services_;
    AppData record_{};
    RecordingFrame frame_;
    CFormViewCtrl ctrl_;
    CTestOperationView* view_ = nullptr;
    std::function<void(CCommStateDlg&)> onDialog_;
};

// Notes what the dialog shows when the bar reaches the worker's hold, then
// lets the worker go on.
struct HoldWatch {
    CTestOperationView* view = nullptr;
    HWND dialog = nullptr;
    CCommStateDlg* object = nullptr;
    UINT animation = 0;
    bool shown = false;
    bool animated = false;
    int position = 0;
    static LRESULT CALLBACK Bar(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
        auto* self = reinterpret_cast<HoldWatch*>(ref);
        if (msg == PBM_SETPOS && static_cast<int>(wp) == 50 && self->position == 0) {
            self->position = 50;
            self->shown = ::IsWindowVisible(self->dialog) != FALSE;
            self->animated = ::IsWindowVisible(::GetDlgItem(self->dialog, IDC_COMM_ANIMATION));
            self->animation = self->object->AnimationId();
            self->view->Release();
        }
        return ::DefSubclassProc(h, msg, wp, lp);
    }
};

TEST_F(OperationOnThePrinter, RunsBehindTheDialogAndReadsThePrintersNames) {
    HoldWatch watch;
    watch.view = view_;
    watch.dialog = nullptr;
    onDialog_ = [&watch](CCommStateDlg& dlg) {
        watch.dialog = dlg.hwnd();
        watch.object = &dlg;
        dlg.SetPollInterval(20);
        ::SetWindowSubclass(dlg.Item(IDC_COMM_PROGRESS), &HoldWatch::Bar, 1,
                            reinterpret_cast<DWORD_PTR>(&watch));
    };
    view_->HoldAt(50);
    EXPECT_EQ(CTestOperationView::kDone, view_->RunTest());
    EXPECT_TRUE(watch.shown);
    EXPECT_TRUE(watch.animated);
    EXPECT_EQ(50, watch.position);
    EXPECT_EQ(static_cast<UINT>(IDR_AVI_COMM), watch.animation); // kind 1: animation 148
    EXPECT_EQ(0u, view_->TypeName().rfind("KQ-R80", 0)) << view_->TypeName();
    EXPECT_FALSE(view_->ProductName().empty());
    EXPECT_EQ(nullptr, frame_.frame->CommDialog());
    EXPECT_TRUE(frame_.log.Has("status:pause"));
    // The reconnect selected the record's port again and read it back.
    EXPECT_EQ(Utf8ToWide(printer_.pipeDevice()),
              std::wstring(FixedText(record_.selected.port.devicePath)));
}

TEST_F(OperationOnThePrinter, APrinterThatDoesNotAnswerEndsTheOperationWithItsResult) {
    printer_.Stop(); // the port cannot be reopened: the reconnect warns, the worker cannot write
    EXPECT_EQ(CTestOperationView::kWriteFailed, view_->RunTest());
    ASSERT_FALSE(services_.sink.texts.empty());
    EXPECT_NE(std::wstring::npos, services_.sink.texts[0].find(L"Cannot open the port"));
    EXPECT_EQ(nullptr, frame_.frame->CommDialog());
}

} // namespace
