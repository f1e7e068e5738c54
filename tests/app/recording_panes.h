/*
 * Test doubles for the main frame. Three panes are real windows that log each call the frame makes
 * into a shared PaneLog and return answers held in public fields. A service provider is built from
 * the shell's real command-line parser, a message service with a recording sink, and a localize
 * manager reading the build's language files. RecordingFrame wires these together: its pane
 * factories build the recording panes when CMainFrame asks for them and keep raw pointers, so a
 * test can set answers and read logs after Create. The frame owns the panes, so those pointers
 * last only as long as frame.
 */
#pragma once
// Panes and services for tests of the main frame: each pane records what the
// frame asked of it and answers as the test says; the services are real
// objects of the shell where they can be (message service with a recording
// sink, localize manager on the installation's language files, command line).

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "fw/frame.h"
#include "kq/app_info.h"
#include "kq/request_app.h"
#include "lang/localize_manager.h"
#include "recording_sink.h"

namespace kq::test {

// What happened to the panes, in order ("status:start", "menu:lock", ...).
struct PaneLog {
    // Each entry is one pane call, in the order the frame made it; statusMessages holds the
    // message numbers the status pane received.
    std::vector<std::string> calls;
    std::vector<UINT> statusMessages;
    bool Has(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
    // Counts by adding each comparison's bool, so a call logged twice gives 2.
    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls)
            n += c == call;
        return n;
    }
};

class RecStatus : public fw::View, public IStatusPane {
public:
    RecStatus(const PaneContext& ctx, PaneLog& log) : log_(log) { Create(ctx.parent, ctx.id, {}); }
    int32_t errorType = 0;
    PrinterInfoState infoState{3, 1, kPrinterInfoNoError, 0}; // kMsgPrinterInfoQuery's answer
    WPARAM lastWp = 0;
    LPARAM lastLp = 0;
    HWND Window() const override { return hwnd(); }
    void OnInitialUpdate() override { log_.calls.push_back("status:init"); }
    void SetRecord(AppData*) override { log_.calls.push_back("status:record"); }
    void SetErrorTypes(int32_t, int32_t) override { log_.calls.push_back("status:types"); }
    int32_t LoadPrinterAllSetting() override {
        log_.calls.push_back("status:load");
        return 1;
    }
    void StartMonitoring() override { log_.calls.push_back("status:start"); }
    void PauseMonitoring() override { log_.calls.push_back("status:pause"); }
    BatteryStatusProc BatteryProc() const override { return &Battery; }
    void* BatteryContext() override { return this; }
    // Messages from WM_USER+200 to WM_USER+210 are logged with their parameters; for
    // kMsgStatusQuery a non-null wp is taken as an int32_t pointer that receives errorType.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg >= WM_USER + 200 && msg <= WM_USER + 210) {
            log_.statusMessages.push_back(msg);
            lastWp = wp;
            lastLp = lp;
            if (msg == kMsgStatusQuery && wp) *reinterpret_cast<int32_t*>(wp) = errorType;
            return 77; // the frame answers 0 whatever the view answers
        }
        // Copies infoState into the PrinterInfoState that lp points to and answers 1, or answers 0
        // when lp is null.
        if (msg == kMsgPrinterInfoQuery) { // the frame passes the answer on
            log_.statusMessages.push_back(msg);
            lastWp = wp;
            if (auto* out = reinterpret_cast<PrinterInfoState*>(lp)) *out = infoState;
            return lp ? 1 : 0;
        }
        // Other messages get the base view's handling.
        return fw::View::WindowProc(msg, wp, lp);
    }

private:
    static void __stdcall Battery(int32_t, void*) {}
    PaneLog& log_;
};

class RecMenu : public fw::View, public IMenuPane {
public:
    RecMenu(const PaneContext& ctx, PaneLog& log) : log_(log), ctx_(ctx) {
        Create(ctx.parent, ctx.id, {});
    }
    int width = 180;
    int height = 48;
    bool connect = true;
    int32_t leaveAnswer = 0;
    int32_t currentAnswer = 5;
    int32_t routeAnswer = 9;
    int routedItem = -1, routedFunction = -1;
    intptr_t routedArgument = 0;
    MenuListEntry entry{};
    MenuList list{1, 0, &entry};
    HWND Window() const override { return hwnd(); }
    // Reports width and height to the host before connecting the panes; with no host, or connect
    // false, the panes stay unconnected so a test can check that path.
    void OnInitialUpdate() override {
        log_.calls.push_back("menu:init");
        if (!ctx_.host) return;
        ctx_.host->OnMenuSize(width, height);
        if (connect) ctx_.host->ConnectPanes(ctx_.record);
    }
    void SetLocked(bool locked) override {
        locked_ = locked;
        log_.calls.push_back(locked ? "menu:lock" : "menu:unlock");
    }
    bool Locked() const override { return locked_; }
    int32_t RouteRequest(int32_t item, int32_t function, intptr_t argument) override {
        routedItem = item;
        routedFunction = function;
        routedArgument = argument;
        return routeAnswer;
    }
    int32_t CallCurrent(int32_t code, intptr_t) override {
        log_.calls.push_back("menu:call" + std::to_string(code));
        return currentAnswer;
    }
    // Only a change to state 1 returns leaveAnswer; every other state answers 0, and each call is
    // logged with its number, e.g. menu:state1.
    int32_t ChangeCurrentState(int32_t state) override {
        log_.calls.push_back("menu:state" + std::to_string(state));
        return state == 1 ? leaveAnswer : 0;
    }
    const MenuList* Menu() const override { return &list; }

private:
    PaneLog& log_;
    PaneContext ctx_;
    bool locked_ = false;
};

class RecBatch : public fw::View, public IBatchSavePane {
public:
    RecBatch(const PaneContext& ctx, PaneLog& log) : log_(log) { Create(ctx.parent, ctx.id, {}); }
    uint8_t changed = 0;
    int32_t mask = 0;
    bool initialized = false;
    bool closeWithoutAsking = false;
    int buttonCalls = 0;
    bool buttonOn = false;
    HWND Window() const override { return hwnd(); }
    void OnInitialUpdate() override {
        log_.calls.push_back("batch:init");
        initialized = true;
    }
    void Connect(IMainFrameHost*, AppData*, IMessageBox*, IAppInfo*, IModelInfoManager*) override {
        log_.calls.push_back("batch:connect");
    }
    // Bits accumulate: MarkChanged(1) then MarkChanged(4) leaves mask 5 and changed 1 until
    // ClearChanged resets both.
    void MarkChanged(int32_t m) override {
        mask |= m;
        changed = 1;
    }
    void ClearChanged() override {
        mask = 0;
        changed = 0;
    }
    uint8_t ChangedByte() const override { return changed; }
    int32_t ChangedMask() const override { return mask; }
    bool Initialized() const override { return initialized; }
    void EnableButton(bool on) override {
        ++buttonCalls;
        buttonOn = on;
    }
    bool MayCloseWithoutAsking() const override { return closeWithoutAsking; }

private:
    PaneLog& log_;
};

// The build's installation language files: KQ_BUILD_DIR (set by ctest) or
// else the build folder above the running program's bin folder.
inline std::wstring InstalledLangFolder() {
    // Without KQ_BUILD_DIR, the program's path is cut twice, so build\bin\tests.exe becomes build
    // and the result is build\dist\LANG.
    std::filesystem::path build;
    if (const wchar_t* dir = _wgetenv(L"KQ_BUILD_DIR")) {
        build = dir;
    } else {
        wchar_t exe[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
        build = std::filesystem::path(exe).parent_path().parent_path();
    }
    return (build / L"dist" / L"LANG").wstring();
}

class FixedAppInfo : public IAppInfo {
public:
    const wchar_t* GetUtilityName() override { return L"KQUtility"; }
    const wchar_t* GetUtilityVersion() override { return L"1.0.0"; }
    const wchar_t* GetModelName() override { return L"KQ-TEST"; }
    const wchar_t* GetAutoSaveTLGFile() override { return L""; }
    const wchar_t* GetPath(uint32_t) override { return L""; }
    // Gives every key an empty value: on a usable buffer it writes a terminator and reports
    // success, and it returns false for a null buffer or zero size.
    bool GetValue(const wchar_t*, const wchar_t*, wchar_t* buffer, uint32_t size) override {
        if (!buffer || size == 0) return false;
        buffer[0] = L'\0';
        return true;
    }
    const wchar_t* GetDriverName() override { return L""; }
};

// The services a frame asks for, on the installation's language files.
class TestServices : public IRequestApp {
public:
    // The program name is prepended so the first split element is the program, as in a process
    // command line; sink is declared above messages_, so it is constructed before the message
    // service receives it.
    explicit TestServices(const std::wstring& commandLine = L"") : messages_(sink) {
        for (const auto& arg : SplitCommandLine((L"KQUtility.exe " + commandLine).c_str())) {
            // A leading - or / marks a switch and is stripped, so /bM reaches ParseParam as bM
            // with the switch flag set.
            bool isSwitch = !arg.empty() && (arg[0] == L'-' || arg[0] == L'/');
            commandLine_.ParseParam(isSwitch ? arg.c_str() + 1 : arg.c_str(), isSwitch, false);
        }
        localize_.SetFolder(InstalledLangFolder());
        localize_.SetLanguage(0x0409);
    }
    // Every answer is 0; an unknown type leaves out untouched, so it keeps whatever the caller put
    // there.
    int32_t GetService(uint32_t type, void** out) override {
        void* s = nullptr;
        switch (type) {
        case kServiceCommandLine:
            s = static_cast<ICommandLineInfo*>(&commandLine_);
            break;
        case kServiceMessageBox:
            s = static_cast<IMessageBox*>(&messages_);
            break;
        case kServiceAppInfo:
            s = static_cast<IAppInfo*>(&appInfo_);
            break;
        case kServiceLocalize:
            s = static_cast<ILocalizeManager*>(&localize_);
            break;
        case kServiceRequestApp:
            s = static_cast<IRequestApp*>(this);
            break;
        default:
            return 0;
        }
        if (out) *out = s;
        return 0;
    }
    int32_t Reserved(intptr_t, intptr_t) override { return 0; }

    RecordingSink sink;

private:
    CExtCommandLineInfo commandLine_;
    CMessageBox messages_;
    FixedAppInfo appInfo_;
    CLocalizeManager localize_;
};

// A main frame with recording panes; the panes stay reachable as their types.
struct RecordingFrame {
    PaneLog log;
    RecStatus* status = nullptr;
    RecMenu* menu = nullptr;
    RecBatch* batch = nullptr;
    std::unique_ptr<CMainFrame> frame;
    // Set before Create: how the menu pane reports its size.
    int menuWidth = 180, menuHeight = 48;

    // env is taken by value; its app and record are overwritten with these arguments, and the
    // three pane factories replace any the caller set.
    bool Create(TestServices& services, AppData* record, MainFrameEnv env = {}) {
        env.app = &services;
        env.record = record;
        env.panes.status = [this](const PaneContext& c) {
            auto p = std::make_unique<RecStatus>(c, log);
            status = p.get();
            return std::unique_ptr<IStatusPane>(std::move(p));
        };
        env.panes.menu = [this](const PaneContext& c) {
            auto p = std::make_unique<RecMenu>(c, log);
            // Width and height are copied when the frame asks for the pane, so menuWidth and
            // menuHeight must be set before Create.
            p->width = menuWidth;
            p->height = menuHeight;
            menu = p.get();
            return std::unique_ptr<IMenuPane>(std::move(p));
        };
        env.panes.batchSave = [this](const PaneContext& c) {
            auto p = std::make_unique<RecBatch>(c, log);
            batch = p.get();
            return std::unique_ptr<IBatchSavePane>(std::move(p));
        };
        frame = std::make_unique<CMainFrame>(std::move(env));
        // On failure false is returned with the frame object kept; pane pointers are set only for
        // panes whose factory ran.
        if (!frame->Create(nullptr)) return false;
        ::ShowWindow(frame->hwnd(), SW_SHOW);
        return true;
    }
    // nullptr when no frame object exists.
    HWND hwnd() const { return frame ? frame->hwnd() : nullptr; }
};

} // namespace kq::test
