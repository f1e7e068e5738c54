#pragma once
// A main frame with recording panes and one setting view in its content pane,
// made by a form-view controller as a plug-in makes its screens.

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "tests/app/recording_panes.h"
#include "base/bounded.h"
#include "res/resource.h"
#include "views/base_form_view.h"
#include "views/form_view_ctrl.h"

namespace kq::test {

// The installation's language files, English.
inline void UseInstalledTexts(AppData& record) {
    CopyBounded(record.langFolder, std::wstring_view(InstalledLangFolder()));
    record.langId = 0x0409;
}

// A setting view whose operation the test gives.
class ScriptedView : public CBaseFormView {
public:
    ScriptedView() : CBaseFormView(IDD_PRINTER_SETTING_VIEW) { SetThreadProc(&ScriptedView::Run); }
    std::function<int(ScriptedView&)> operation;
    int beforeAnswer = 1;
    int afterAnswer = 1;
    int afterCalls = 0;
    int lastAfterResult = 0;
    std::atomic<bool> ran{false};
    std::atomic<int> priority{0};
    std::atomic<DWORD> thread{0};

    int BeforeOperation() override { return beforeAnswer; }
    int AfterOperation(int result) override {
        ++afterCalls;
        lastAfterResult = result;
        return afterAnswer;
    }

private:
    static int Run(void* parameter) {
        auto* self = static_cast<ScriptedView*>(parameter);
        self->ran = true;
        self->priority = ::GetThreadPriority(::GetCurrentThread());
        self->thread = ::GetCurrentThreadId();
        return self->operation ? self->operation(*self) : 1;
    }
};

class ViewHost {
public:
    // The view's record is `record`; its frame has recording panes.
    bool Create(TestServices& services, AppData& record, MainFrameEnv env = {}) {
        if (!frame.Create(services, &record, std::move(env))) return false;
        auto v = std::make_unique<ScriptedView>();
        view = v.get();
        ctrl.AddView(std::move(v));
        return ctrl.Initialize(frame.hwnd(), frame.frame->ContentPane(), &record) == 0;
    }
    HWND Frame() const { return frame.hwnd(); }

    RecordingFrame frame;
    CFormViewCtrl ctrl;
    ScriptedView* view = nullptr;
};

} // namespace kq::test
