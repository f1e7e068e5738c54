#include "fw/app.h"

#include <exception>

#include "fw/window.h"

namespace fw {

namespace {
App* gApp = nullptr;
}

bool PreTranslate(MSG* msg) {
    for (HWND h = msg->hwnd; h;) {
        if (Window* w = Window::FromHandle(h)) {
            if (w->PreTranslateMessage(msg)) return true;
        }
        if (!(::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) break;
        h = ::GetParent(h);
    }
    return false;
}

int RunMessageLoop(const std::atomic<HWND>* mainWindow) {
    MSG msg{};
    for (;;) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg.wParam);
        if (got < 0) return -1;
        if (!PreTranslate(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (mainWindow) {
            HWND main = mainWindow->load();
            if (main && !::IsWindow(main)) ::PostQuitMessage(0);
        }
    }
}

App::App() noexcept {
    if (!gApp) gApp = this;
}

App::~App() {
    if (gApp == this) gApp = nullptr;
}

App* App::Current() noexcept {
    return gApp;
}

int App::Main() {
    int code = 0;
    try {
        if (InitInstance()) Run();
    } catch (const std::exception& e) {
        TraceFault(L"App::Main", e.what());
    } catch (...) {
        TraceFault(L"App::Main", nullptr);
    }
    try {
        code = ExitInstance();
    } catch (...) {
        TraceFault(L"ExitInstance", nullptr);
        code = -1;
    }
    return code;
}

void App::BeginWaitCursor() {
    HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    if (waitCount_++ == 0) savedCursor_ = old;
}

void App::EndWaitCursor() {
    if (waitCount_ == 0) return;
    if (--waitCount_ == 0)
        ::SetCursor(savedCursor_ ? savedCursor_ : ::LoadCursorW(nullptr, IDC_ARROW));
}

bool UiThread::Start() {
    if (thread_) return false;
    // Suspended, so the handle and id are stored before the thread can end
    // and delete the object.
    DWORD id = 0;
    HANDLE h = ::CreateThread(nullptr, 0, &UiThread::ThreadProc, this, CREATE_SUSPENDED, &id);
    if (!h) return false;
    thread_.reset(h);
    threadId_ = id;
    ::ResumeThread(h);
    return true;
}

DWORD WINAPI UiThread::ThreadProc(void* param) {
    auto* self = static_cast<UiThread*>(param);
    int code = 0;
    try {
        if (self->InitInstance()) self->exitCode_ = self->Run();
    } catch (...) {
        TraceFault(L"UiThread::Run", nullptr);
    }
    try {
        code = self->ExitInstance();
    } catch (...) {
        code = -1;
    }
    if (self->autoDelete_) delete self;
    return static_cast<DWORD>(code);
}

} // namespace fw
