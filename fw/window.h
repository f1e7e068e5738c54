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

#include <windows.h>

#include <string>

namespace fw {

// A parent offers some notifications back to the child they concern, as
// kReflectBase + the message (control colours, owner drawing).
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

    // Sends a control-colour or owner-draw message to the framework child it
    // concerns as kReflectBase + msg; true (with its answer) when the child answered non-zero.
    bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

    // Attaches for windows created by other means (dialogs); used by Dialog.
    void AttachSubclass(HWND hwnd);

    // Runs WindowProc with the fault and lifetime rules above.
    LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp) noexcept;

private:
    friend struct WindowAccess;
    void Forget() noexcept;

    HWND hwnd_ = nullptr;
    bool subclassed_ = false;
    int depth_ = 0;            // handlers of this object currently on the stack
    bool ncDestroyed_ = false; // PostNcDestroy is due once depth_ reaches 0
};

// The instance whose resources dialogs and bitmaps are loaded from (the exe by default).
HINSTANCE ResourceInstance() noexcept;
void SetResourceInstance(HINSTANCE instance) noexcept;

// Writes a "T " style line to the debugger output; used for faults caught in handlers.
void TraceFault(const wchar_t* where, const char* what) noexcept;

} // namespace fw
