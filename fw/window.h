#pragma once
// Window base of the framework. A Window keeps its `this` with the window handle
// and hands every message to WindowProc, which derived classes override with a
// switch that only dispatches to small named handlers.
//
// Lifetime rules:
// - No exception leaves a window procedure: it is caught, traced and the
//   message gets its default answer.
// - The object is told of WM_NCDESTROY by PostNcDestroy only after the last
//   handler of this object on the stack has returned, so a self-deleting
//   window (delete this in PostNcDestroy) never runs code on a freed object.
// - Destroying the object first detaches it, then destroys the window, so the
//   messages of that destruction never reach a half-destroyed object.
// - An object that must go away while one of its own handlers runs (a screen
//   swapped from its own notification) is given to DeleteLater: its window
//   goes at once, the object when the outermost handler has returned. A plain
//   delete from inside a handler is survived too (the framework touches
//   nothing of the object afterwards), but the handler itself must not.
// - The window property that carries `this` and the window classes belong to
//   the module that holds this copy of the framework, so a plug-in module
//   linking its own copy never mistakes the shell's windows for its own.

#include <windows.h>

#include <string>

namespace fw {

// A parent offers some notifications back to the child they concern, as
// kReflectBase + the message: control colours, owner drawing and measuring,
// WM_NOTIFY and scroll-bar messages of controls. A child answers non-zero
// when it took the message; zero leaves it to the parent.
constexpr UINT kReflectBase = 0xBC00;

class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND hwnd() const noexcept { return hwnd_; }
    explicit operator bool() const noexcept { return hwnd_ != nullptr; }

    // The object attached to a window of this framework, or null.
    static Window* FromHandle(HWND hwnd) noexcept;

    // Creates a window of a class registered by RegisterClass below; lpParam carries `this`.
    bool CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x,
                  int y, int cx, int cy, HWND parent, HMENU menuOrId);

    // Attaches to an existing window (a dialog's control) by subclassing it.
    bool SubclassWindow(HWND hwnd);
    bool SubclassDlgItem(int id, HWND parent) { return SubclassWindow(::GetDlgItem(parent, id)); }
    // Removes the subclass and forgets the window without destroying it.
    HWND Detach() noexcept;

    bool DestroyWindow();

    // Deletes a heap object now, or, while one of its handlers is on the
    // stack, destroys its window now and deletes the object as soon as the
    // outermost handler has returned. Not for self-deleting windows.
    void DeleteLater() noexcept;
    // A handler of this object is running.
    bool InHandler() const noexcept { return depth_ > 0; }

    // Called with every message; the default passes it on.
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // Gives messages to IsDialogMessage and the like before they are dispatched.
    virtual bool PreTranslateMessage(MSG* msg);

    // Small helpers used by most windows.
    std::wstring GetText() const;
    static std::wstring GetText(HWND hwnd);
    void SetText(const wchar_t* text) const { ::SetWindowTextW(hwnd_, text); }
    HWND Item(int id) const noexcept { return ::GetDlgItem(hwnd_, id); }
    void CenterWindow(HWND alternateOwner = nullptr) const;

    // Registers a window class whose procedure is the framework's; idempotent.
    static bool RegisterClass(const wchar_t* name, UINT style = CS_HREDRAW | CS_VREDRAW,
                              HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                              HICON icon = nullptr);

protected:
    // The default answer of a message: the subclassed or class procedure.
    virtual LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);
    // The window is gone (after WM_NCDESTROY); self-deleting windows delete here.
    virtual void PostNcDestroy() {}

    // Sends a reflectable message (see kReflectBase) to the framework child it
    // concerns as kReflectBase + msg; true (with its answer) when the child answered non-zero.
    bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    // The framework child a reflectable message concerns, or null.
    HWND ReflectTarget(UINT msg, WPARAM wp, LPARAM lp) const;

    // Attaches for windows created by other means (dialogs); used by Dialog.
    void AttachSubclass(HWND hwnd);

    // Runs WindowProc with the fault and lifetime rules above.
    LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp) noexcept;

private:
    friend struct WindowAccess;
    // One per handler of this object on the stack; the destructor marks them
    // all, so a handler that outlives its object touches nothing of it.
    struct HandlerFrame {
        HandlerFrame* outer;
        bool objectGone;
    };
    void Forget() noexcept;
    LRESULT RunHandler(UINT msg, WPARAM wp, LPARAM lp, const HandlerFrame& frame) noexcept;

    HWND hwnd_ = nullptr;
    bool subclassed_ = false;
    int depth_ = 0;            // handlers of this object currently on the stack
    bool ncDestroyed_ = false; // PostNcDestroy is due once depth_ reaches 0
    bool deleteWhenIdle_ = false;
    HandlerFrame* frames_ = nullptr;
};

// Hands a heap window object to Window::DeleteLater.
template <typename T> void DeleteLater(T* object) noexcept {
    if (object) object->DeleteLater();
}

// The module that holds this copy of the framework (the exe, or a plug-in
// DLL that links the framework): its window classes and, by default, the
// resources its dialogs and pictures load from.
HINSTANCE ThisModule() noexcept;

// The instance whose resources dialogs and bitmaps are loaded from when no
// module is given (ThisModule() unless set).
HINSTANCE ResourceInstance() noexcept;
void SetResourceInstance(HINSTANCE instance) noexcept;

// Writes a "T " style line to the debugger output; used for faults caught in handlers.
void TraceFault(const wchar_t* where, const char* what) noexcept;

} // namespace fw
