// Pictures of the batch save in the main frame of the screen pictures: the
// real strip in the frame's bottom row, its question, the run caught during
// the printer's restart wait (the main window and the communication dialog),
// and the result, with the message boxes the run shows. The run writes a
// change of each sample screen to the virtual printer, which restarts; its
// waits run on a clock 20 times faster.
#include "tools/batch_shots.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/message_box.h"
#include "base/clock.h"
#include "res/resource.h"
#include "standins/plugins/common/setting_list_ids.h"
#include "tools/shots.h"
#include "views/util_batch_save_view.h"

namespace kqtools {

namespace {

constexpr uint32_t kClockScale = 20;
constexpr UINT kPollMs = 20;
constexpr int kRestartWaitProgress = 52; // progress 50 to 59: the restart wait

struct BoxQuery {
    int control;
    HWND found = nullptr;
};

BOOL CALLBACK FindBox(HWND w, LPARAM lp) {
    auto* q = reinterpret_cast<BoxQuery*>(lp);
    wchar_t cls[16] = {};
    if (!::IsWindowVisible(w) || ::GetClassNameW(w, cls, 16) == 0 ||
        std::wcscmp(cls, L"#32770") != 0 || !::GetDlgItem(w, q->control))
        return TRUE;
    q->found = w;
    return FALSE;
}

// A dialog of this thread holding `control`, or null.
HWND ThreadDialog(int control) {
    BoxQuery q{control};
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&q));
    return q.found;
}

// The timers below run inside the modal loops of the message boxes and of the
// communication dialog; they find their state here.
struct Shots {
    std::wstring folder;
    HWND frame = nullptr;
    std::vector<std::wstring> boxNames; // one per message box, in order
    size_t boxes = 0;
    int answer = IDOK;
    bool runShot = false;
    int failures = 0;
};
Shots* gShots = nullptr;

void CALLBACK TakeBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = ThreadDialog(gShots->answer);
    if (!box) return; // not shown yet
    ::KillTimer(nullptr, id);
    const size_t n = gShots->boxes++;
    if (n >= gShots->boxNames.size() || !SaveWindow(box, gShots->folder + gShots->boxNames[n]))
        ++gShots->failures;
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(gShots->answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, gShots->answer)));
}

void CALLBACK TakeRun(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = ThreadDialog(IDC_COMM_PROGRESS);
    if (!dialog) return;
    const int percent =
        static_cast<int>(::SendDlgItemMessageW(dialog, IDC_COMM_PROGRESS, PBM_GETPOS, 0, 0));
    if (percent < kRestartWaitProgress) return;
    ::KillTimer(nullptr, id);
    gShots->runShot = SaveWindow(dialog, gShots->folder + L"batch_save_restart_wait.bmp") &&
                      SaveWindow(gShots->frame, gShots->folder + L"batch_save_running.bmp");
}

// The real message box, pictured and answered by a timer.
class PictureSink : public kq::IMessageBoxSink {
public:
    int Show(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) override {
        gShots->answer = (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
        ::SetTimer(nullptr, 0, kPollMs, &TakeBox);
        return ::MessageBoxW(owner, text, caption, style);
    }
};

} // namespace

int BatchSavePictures(kq::test::ScreenHost& host, kq::test::PluginModule* msw,
                      kq::test::PluginModule* cv, const std::wstring& folder) {
    using kq::test::ChooseComboText;
    using kq::test::ChooseRow;
    Shots shots;
    shots.folder = folder;
    shots.frame = host.frame.hwnd();
    shots.boxNames = {L"batch_save_question.bmp", L"batch_save_result_message.bmp"};
    gShots = &shots;

    // A change on each screen, not yet on the printer.
    host.MakeCurrent(cv);
    if (!ChooseRow(cv->View(), IDC_SET_LIST, L"Buzzer") ||
        !ChooseComboText(cv->View(), IDC_SET_VALUE, L"On"))
        ++shots.failures;
    host.MakeCurrent(msw);
    if (!ChooseRow(msw->View(), IDC_SET_LIST, L"Cut type") ||
        !ChooseComboText(msw->View(), IDC_SET_VALUE, L"Full cut"))
        ++shots.failures;

    std::vector<kq::MenuListEntry> entries(2);
    const struct {
        kq::test::PluginModule* module;
        const wchar_t* name;
    } modules[] = {{msw, L"KQMemSwitch.dll"}, {cv, L"KQCustomize.dll"}};
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].itemId = static_cast<int32_t>(i + 2);
        entries[i].loaded = 1;
        entries[i].callFunction = modules[i].module->FORMVIEWDLL_CallFunction;
        wcsncpy(entries[i].moduleName, modules[i].name, kq::kMenuModuleNameLen - 1);
    }
    host.frame.menu->list = kq::MenuList{static_cast<int32_t>(entries.size()), 0, entries.data()};
    host.frame.menu->currentAnswer = 1; // the current screen consents

    // The real strip in the frame's bottom row, where the frame's own pane sits.
    kq::CMainFrame* frame = host.frame.frame.get();
    HWND row = frame->BatchSavePane()->Window();
    HWND outer = ::GetParent(row);
    RECT rc{};
    ::GetWindowRect(row, &rc);
    ::MapWindowPoints(nullptr, outer, reinterpret_cast<POINT*>(&rc), 2);
    kq::ScaledClock clock(kClockScale);
    PictureSink sink;
    kq::CMessageBox messages(sink);
    messages.SetDefaultCaption(L"KQUtility");
    void* appInfo = nullptr;
    host.services.GetService(kq::kServiceAppInfo, &appInfo);
    auto pane = kq::MakeBatchSaveView(kq::PaneContext{outer, 0x7A11, frame, host.record.get()},
                                      kq::BatchSaveOptions{&clock});
    pane->Connect(frame, host.record.get(), &messages, static_cast<kq::IAppInfo*>(appInfo),
                  &host.services.models);
    pane->OnInitialUpdate();
    ::ShowWindow(row, SW_HIDE);
    ::SetWindowPos(pane->Window(), HWND_TOP, rc.left, rc.top, rc.right - rc.left,
                   rc.bottom - rc.top, SWP_SHOWWINDOW);
    ::ShowWindow(shots.frame, SW_SHOW);
    Pump(200);
    if (!SaveWindow(shots.frame, folder + L"batch_save_before.bmp")) ++shots.failures;

    const std::string restarts = host.printer.Control("restarts");
    const UINT_PTR runTimer = ::SetTimer(nullptr, 0, kPollMs, &TakeRun);
    HWND button = ::GetDlgItem(pane->Window(), IDC_BATCH_SAVE);
    ::SendMessageW(pane->Window(), WM_COMMAND, MAKEWPARAM(IDC_BATCH_SAVE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    ::KillTimer(nullptr, runTimer);
    Pump(200);
    if (!SaveWindow(shots.frame, folder + L"batch_save_result.bmp")) ++shots.failures;

    // The run wrote both changes, and the printer restarted with them.
    if (!shots.runShot || shots.boxes != shots.boxNames.size() ||
        host.printer.Control("restarts") == restarts || host.printer.Control("msw 3") != "ok 2" ||
        host.printer.Control("cv 8") != "ok 1")
        ++shots.failures;
    pane.reset();
    ::ShowWindow(row, SW_SHOW);
    gShots = nullptr;
    return shots.failures;
}

} // namespace kqtools
