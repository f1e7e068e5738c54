/*
 * Runs the shared controller behind each setting-screen module's entry points: it gets the model
 * information and engine manager from the main frame, keeps engine references, shows and hides its
 * single view, answers the menu name and function codes, and reads or writes its own block in the
 * plug-in data manager. Prepare fills model_ and engines_, so Model and Engine give null until it
 * has run, and the destructor releases every engine type Engine kept. Shared helpers follow: a
 * lock taken only when free, a ModelLookup over IModelInfo, and running work on a view's thread.
 */
#include "standins/plugins/common/plugin_screen.h"

#include <algorithm>

#include "base/bounded.h"
#include "fw/task.h"
#include "kq/main_frame.h"
#include "kq/request_app.h"

namespace kq::screens {

CPluginScreen::CPluginScreen(int32_t blockId, int32_t blockSize)
    : blockId_(blockId), blockSize_(blockSize) {
    HeaderTemplate().id = blockId;
    HeaderTemplate().size = blockSize;
}

CPluginScreen::~CPluginScreen() {
    // Engine keeps one reference per type, so each kept GetEngine is matched by exactly one
    // release here.
    if (engines_)
        for (int32_t type : heldEngines_)
            engines_->ReleaseEngine(type);
}

PluginInfo CPluginScreen::BlockInfo() const {
    return PluginInfo{blockId_, HeaderTemplate().kind, blockSize_};
}

int32_t CPluginScreen::Prepare() {
    // The main frame is sent the address of service to fill in; it stays null with no main frame
    // or when the request goes unanswered.
    auto ask = [this](uint32_t type) {
        void* service = nullptr;
        if (MainFrame())
            ::SendMessageW(MainFrame(), kMsgServiceRequest, type,
                           reinterpret_cast<LPARAM>(&service));
        return service;
    };
    model_ = static_cast<IModelInfo*>(static_cast<IModelInfoManager*>(ask(kServiceModelInfo2)));
    engines_ = static_cast<IEngineManager*>(ask(kServiceEngines));
    // With no engine manager from the main frame, the record's is used.
    if (!engines_ && Record()) engines_ = Record()->engines;
    return PrepareScreen();
}

void* CPluginScreen::Engine(int32_t type) {
    if (!engines_) return nullptr;
    void* engine = nullptr;
    // A failing call or a null engine gives null with nothing kept.
    if (engines_->GetEngine(type, &engine) != 0 || !engine) return nullptr;
    // The first reference to a type is kept for the destructor; a repeat is released at once, and
    // the engine stays reachable through the first.
    if (std::find(heldEngines_.begin(), heldEngines_.end(), type) == heldEngines_.end())
        heldEngines_.push_back(type);
    else
        engines_->ReleaseEngine(type); // one reference per type is enough
    return engine;
}

CBaseFormView* CPluginScreen::View() const {
    return Views().empty() ? nullptr : static_cast<CBaseFormView*>(Views().front().get());
}

HWND CPluginScreen::ActiveView() const {
    CBaseFormView* view = View();
    return view ? view->hwnd() : nullptr;
}

IPluginDataMgr* CPluginScreen::Data() const {
    return Record() ? Record()->pluginData : nullptr;
}

bool CPluginScreen::Offline() const {
    const AppData* record = Record();
    return !record || !record->comm || record->startMode == 7;
}

int32_t CPluginScreen::ChangeMenuState(int32_t state) {
    HWND view = ActiveView();
    // Enter refreshes even without a view; the view is sized to the content pane's client area and
    // put on top without activation.
    if (state == kMenuStateEnter) {
        Refresh();
        if (view) {
            if (HWND pane = ContentPane()) {
                RECT area{};
                ::GetClientRect(pane, &area);
                ::SetWindowPos(view, HWND_TOP, 0, 0, area.right, area.bottom, SWP_NOACTIVATE);
            }
            ::ShowWindow(view, SW_SHOW);
        }
    } else if (state == kMenuStateLeave && view) {
        ::ShowWindow(view, SW_HIDE);
    }
    return 0;
}

int32_t CPluginScreen::GetMenuName(const wchar_t*, int32_t, wchar_t* buffer, int32_t bufferLength,
                                   int32_t* needed) {
    const CBaseFormView* view = View();
    const std::wstring name =
        view ? view->Texts().TextOr(LangTable::ScreenStrings, MenuNameText()) : L"";
    // Length counts the terminator: "Paper" needs 6, so a 5-wide buffer gets kPluginNameTooSmall,
    // *needed 6 and no copy. Without a view the name is empty and needs 1.
    const int32_t length = static_cast<int32_t>(name.size()) + 1;
    if (!buffer || bufferLength < length) {
        if (needed) *needed = length;
        return kPluginNameTooSmall;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = L'\0';
    if (needed) *needed = length;
    return kPluginNameOk;
}

int32_t CPluginScreen::CallFunction(int32_t code, intptr_t) {
    switch (code) {
    case kFnShowQuery:
        return HasContent() ? 1 : kPluginHide;
    case kFnBatchSupported:
    case kFnConsent:
        return 1;
    case kFnRefresh:
        Refresh();
        return 1;
    default:
        return kPluginNotHandled;
    }
}

bool CPluginScreen::ReadOwnBlock(void* image, int32_t size) const {
    IPluginDataMgr* data = Data();
    // A negative index means the block is not registered; the read counts only when ReadBlock
    // answers kPluginDataOk.
    if (!data || data->FindIndex(blockId_) < 0) return false;
    return data->ReadBlock(blockId_, image, size) == kPluginDataOk;
}

void CPluginScreen::WriteOwnBlock(void* image, int32_t size, bool worthKeeping) {
    IPluginDataMgr* data = Data();
    if (!data || data->FindIndex(blockId_) < 0) return;
    // The save flag is set only after a successful write and only when asked for.
    if (data->WriteBlock(blockId_, image, size) == kPluginDataOk && worthKeeping)
        data->SetSaveFlag(1);
}

void CPluginScreen::ReportChanged(int32_t mask) const {
    if (MainFrame()) ::SendMessageW(MainFrame(), kMsgSettingsChanged, 0, mask);
}

void CPluginScreen::ReportWritten() const {
    if (MainFrame()) ::SendMessageW(MainFrame(), kMsgSettingsWritten, 0, 0);
}

OptionalCommLock::OptionalCommLock(_RTL_CRITICAL_SECTION* lock) noexcept : lock_(lock) {
    // TryEnterCriticalSection never waits; it fails while another thread owns the lock and
    // succeeds when this thread already does. The destructor leaves only what was entered.
    held_ = lock_ && ::TryEnterCriticalSection(lock_);
}

OptionalCommLock::~OptionalCommLock() {
    if (held_) ::LeaveCriticalSection(lock_);
}

ModelLookup LookupOf(IModelInfo* model) {
    return [model](const std::string& path, std::string& val, std::string& opt) {
        // Without a model every path reads as absent, so the group readers return empty lists.
        if (!model) return false;
        char v[256] = {}, o[256] = {};
        if (!model->GetValueByPath(path.c_str(), v, sizeof v, o, sizeof o)) return false;
        val.assign(v, BoundedLength(v, sizeof v));
        opt.assign(o, BoundedLength(o, sizeof o));
        return true;
    };
}

void OnViewThread(HWND view, std::function<void()> work) {
    if (!view) return;
    // On the view's own thread work runs at once, before returning; from any other thread it is
    // posted and runs later.
    if (::GetWindowThreadProcessId(view, nullptr) == ::GetCurrentThreadId())
        work();
    else
        fw::PostTask(view, std::move(work));
}

} // namespace kq::screens
