/*
 * Binds Window objects to HWNDs through a window property whose name carries this module's
 * address. A framework-class window attaches on its first message, through the thread_local
 * tCreating set by CreateEx; a window of another class is attached by comctl32 subclassing. Every
 * message passes through Dispatch. Dispatch keeps a linked stack of HandlerFrames and a depth
 * count, so a handler may delete its own object. It serves task messages and the wait cursor
 * before WindowProc and turns exceptions into a trace plus default handling. After WM_NCDESTROY it
 * detaches the object and runs PostNcDestroy once the outermost dispatch returns.
 */
#include "fw/window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "base/text.h"
#include "fw/app.h"
#include "fw/task.h"

// __ImageBase is the base of the image this code is linked into, so ThisModule names that DLL or
// EXE and not just the process EXE.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace fw {

namespace {
// This id, paired with SubclassProc, lets Forget remove exactly this subclass.
constexpr UINT_PTR kSubclassId = 0x6677;

// The window being created on this thread: its first message attaches it.
thread_local Window* tCreating = nullptr;

HINSTANCE gResourceInstance = nullptr;

// The property that carries `this`, named after this module so that another
// module's copy of the framework sees our windows as foreign (and we its).
const wchar_t* ThisProp() noexcept {
    // The name is built once, with the module address written in decimal.
    static const std::wstring name =
        L"fw.Window." + std::to_wstring(reinterpret_cast<uintptr_t>(ThisModule()));
    return name.c_str();
}
} // namespace

HINSTANCE ThisModule() noexcept {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

struct WindowAccess {
    static void Attach(Window* w, HWND hwnd) noexcept {
        w->hwnd_ = hwnd;
        ::SetPropW(hwnd, ThisProp(), w);
    }
    static LRESULT Dispatch(Window* w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
        return w->Dispatch(msg, wp, lp);
    }
    static LRESULT CALLBACK ClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        // The first message of a window being created finds no property yet; it claims tCreating
        // and clears it, so a window created inside this handler is not taken as well.
        Window* self = Window::FromHandle(hwnd);
        if (!self && tCreating) {
            self = std::exchange(tCreating, nullptr);
            Attach(self, hwnd);
        }
        // Messages that arrive with no object get plain default handling.
        if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
        return self->Dispatch(msg, wp, lp);
    }
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                         DWORD_PTR ref) {
        auto* self = reinterpret_cast<Window*>(ref);
        // Once Forget has removed the property, or the window belongs to another object, messages
        // go on down the subclass chain.
        if (Window::FromHandle(hwnd) != self) return ::DefSubclassProc(hwnd, msg, wp, lp);
        return self->Dispatch(msg, wp, lp);
    }
};

HINSTANCE ResourceInstance() noexcept {
    return gResourceInstance ? gResourceInstance : ThisModule();
}
void SetResourceInstance(HINSTANCE instance) noexcept {
    gResourceInstance = instance;
}

void TraceFault(const wchar_t* where, const char* what) noexcept {
    try {
        std::wstring line = L"T fault in ";
        line += where;
        line += L": ";
        // what is narrow text taken as UTF-8, and null becomes "unknown"; if building the line
        // throws, a fixed line is written instead.
        line += kq::Utf8ToWide(what ? what : "unknown");
        ::OutputDebugStringW(line.c_str());
    } catch (...) {
        ::OutputDebugStringW(L"T fault in a window handler");
    }
}

Window::~Window() {
    // A non-null frames_ means the destructor runs inside a Dispatch; each nested level is marked
    // so it returns without touching members.
    if (frames_) {
        // Deleted from inside one of its own handlers: those handlers must
        // not touch the object once they return to the framework.
        for (HandlerFrame* f = frames_; f; f = f->outer)
            f->objectGone = true;
        ::OutputDebugStringW(L"T window object deleted inside its own handler");
    }
    if (hwnd_) {
        // Detach first: the messages of this destruction must not reach a
        // half-destroyed object.
        HWND h = hwnd_;
        // Forget removes the property and the subclass before DestroyWindow, so the destruction
        // messages reach only default handling.
        Forget();
        ::DestroyWindow(h);
    }
}

Window* Window::FromHandle(HWND hwnd) noexcept {
    if (!hwnd) return nullptr;
    // A window without the property, including a window of another module's framework copy, gives
    // null.
    return static_cast<Window*>(::GetPropW(hwnd, ThisProp()));
}

bool Window::RegisterClass(const wchar_t* name, UINT style, HCURSOR cursor, HBRUSH background,
                           HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    HINSTANCE inst = ThisModule();
    // When the class already exists in this module, the first registration's style, brush and icon
    // stay in force.
    if (::GetClassInfoExW(inst, name, &wc)) return true;
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = &WindowAccess::ClassProc;
    wc.hInstance = inst;
    wc.hCursor = cursor ? cursor : ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    return ::RegisterClassExW(&wc) != 0;
}

bool Window::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                      int x, int y, int cx, int cy, HWND parent, HMENU menuOrId) {
    // One object holds at most one window.
    if (hwnd_) return false;
    tCreating = this;
    HWND h = ::CreateWindowExW(exStyle, className, title, style, x, y, cx, cy, parent, menuOrId,
                               ThisModule(), nullptr);
    // tCreating is cleared even when no message reached ClassProc, as happens with a class that is
    // not ours.
    tCreating = nullptr;
    // A class that is not ours never attached; take the window by subclassing.
    if (h && FromHandle(h) != this) return SubclassWindow(h);
    return h != nullptr;
}

bool Window::SubclassWindow(HWND hwnd) {
    // The call refuses a null handle, an object already attached, or a window that already has an
    // object of this module.
    if (!hwnd || hwnd_ || FromHandle(hwnd)) return false;
    AttachSubclass(hwnd);
    return true;
}

void Window::AttachSubclass(HWND hwnd) {
    WindowAccess::Attach(this, hwnd);
    // subclassed_ makes Default call DefSubclassProc and makes Forget remove the subclass.
    subclassed_ = true;
    ::SetWindowSubclass(hwnd, &WindowAccess::SubclassProc, kSubclassId,
                        reinterpret_cast<DWORD_PTR>(this));
}

// The window itself stays alive; only the binding is dropped.
HWND Window::Detach() noexcept {
    HWND h = hwnd_;
    Forget();
    return h;
}

void Window::Forget() noexcept {
    if (!hwnd_) return;
    if (subclassed_) ::RemoveWindowSubclass(hwnd_, &WindowAccess::SubclassProc, kSubclassId);
    // The property is removed only while it still points at this object.
    if (FromHandle(hwnd_) == this) ::RemovePropW(hwnd_, ThisProp());
    hwnd_ = nullptr;
    subclassed_ = false;
}

bool Window::DestroyWindow() {
    return hwnd_ && ::DestroyWindow(hwnd_);
}

void Window::DeleteLater() noexcept {
    // Outside its own dispatch (depth_ 0), the object is deleted at once.
    if (depth_ == 0) {
        delete this;
        return;
    }
    // Inside a handler the outermost Dispatch deletes it after unwinding, either after
    // PostNcDestroy or at the end.
    deleteWhenIdle_ = true;
    // The window goes now; its destruction's messages still find a whole object.
    if (hwnd_) ::DestroyWindow(hwnd_);
}

LRESULT Window::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    return Default(msg, wp, lp);
}

bool Window::PreTranslateMessage(MSG*) {
    return false;
}

// Finds the child that sent a control message, but only a framework child of this module that is
// not this window itself.
HWND Window::ReflectTarget(UINT msg, WPARAM wp, LPARAM lp) const {
    HWND child = nullptr;
    switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_HSCROLL: // from a scroll bar or track bar control; null for the window's own bars
    case WM_VSCROLL:
        child = reinterpret_cast<HWND>(lp);
        break;
    case WM_DRAWITEM:
        // For WM_DRAWITEM, wp is the control id and is 0 for menus, which have no child.
        child = wp && lp ? reinterpret_cast<const DRAWITEMSTRUCT*>(lp)->hwndItem : nullptr;
        break;
    case WM_MEASUREITEM: {
        // Sent before the control has a window handle of its own to name;
        // menus (CtlType ODT_MENU) have no child to go to.
        const auto* m = reinterpret_cast<const MEASUREITEMSTRUCT*>(lp);
        // The child is looked up by its control id.
        if (m && m->CtlType != ODT_MENU) child = ::GetDlgItem(hwnd_, static_cast<int>(m->CtlID));
        break;
    }
    case WM_COMPAREITEM:
        child = lp ? reinterpret_cast<const COMPAREITEMSTRUCT*>(lp)->hwndItem : nullptr;
        break;
    case WM_DELETEITEM:
        child = lp ? reinterpret_cast<const DELETEITEMSTRUCT*>(lp)->hwndItem : nullptr;
        break;
    case WM_NOTIFY:
        child = lp ? reinterpret_cast<const NMHDR*>(lp)->hwndFrom : nullptr;
        break;
    default:
        return nullptr;
    }
    if (!child || child == hwnd_ || !FromHandle(child)) return nullptr;
    return child;
}

bool Window::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    HWND child = ReflectTarget(msg, wp, lp);
    if (!child) return false;
    result = ::SendMessageW(child, kReflectBase + msg, wp, lp);
    // A nonzero answer ends the handling; zero lets the parent handle the message itself.
    return result != 0;
}

LRESULT Window::Default(UINT msg, WPARAM wp, LPARAM lp) {
    if (!hwnd_) return 0;
    // A subclassed window must pass messages on to the next procedure in its chain.
    if (subclassed_) return ::DefSubclassProc(hwnd_, msg, wp, lp);
    return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT Window::RunHandler(UINT msg, WPARAM wp, LPARAM lp, const HandlerFrame& frame) noexcept {
    // Framework services every window gives, before its own handlers.
    if (msg == TaskMessage()) {
        RunNextTask(hwnd_);
        return 0;
    }
    // While WaitCursorHeld() is true, every framework window shows the wait cursor.
    if (msg == WM_SETCURSOR && WaitCursorHeld()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    }
    const char* fault = nullptr;
    bool faulted = false;
    try {
        return WindowProc(msg, wp, lp);
    } catch (const std::exception& e) {
        faulted = true;
        fault = e.what();
    } catch (...) {
        faulted = true;
    }
    if (!faulted) return 0;
    TraceFault(L"WindowProc", fault);
    // The message still gets the answer it would have had without the handler.
    if (frame.objectGone) return 0;
    try {
        return Default(msg, wp, lp);
    } catch (...) {
        return 0;
    }
}

LRESULT Window::Dispatch(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    // The frame lives on this stack and is linked to the outer frame; ~Window marks it.
    HandlerFrame frame{frames_, false};
    frames_ = &frame;
    ++depth_;
    // The handle is copied because the object may be gone after the handler.
    HWND hwnd = hwnd_;
    LRESULT result = RunHandler(msg, wp, lp, frame);
    if (frame.objectGone) {
        // The object was deleted inside; only the window's own state is left.
        if (msg == WM_NCDESTROY) DiscardTasks(hwnd);
        return result;
    }
    frames_ = frame.outer;
    if (msg == WM_NCDESTROY) {
        DiscardTasks(hwnd);
        // WM_NCDESTROY is the window's last message, so the binding ends here.
        Forget();
        ncDestroyed_ = true;
    }
    // In a nested dispatch, cleanup waits for the outermost level.
    if (--depth_ > 0) return result;
    if (ncDestroyed_) {
        ncDestroyed_ = false;
        // The flag is read first, because a self-deleting PostNcDestroy frees the object.
        bool deleteNow = deleteWhenIdle_;
        try {
            PostNcDestroy();
        } catch (...) {
            TraceFault(L"PostNcDestroy", nullptr);
        }
        // PostNcDestroy of a self-deleting window has freed the object already.
        if (deleteNow) delete this;
    } else if (deleteWhenIdle_) {
        delete this;
    }
    return result;
}

std::wstring Window::GetText(HWND hwnd) {
    int n = ::GetWindowTextLengthW(hwnd);
    // One extra element holds the terminator, and a length of 0 yields an empty string; the text
    // is then cut to the count actually copied.
    std::wstring text(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
    int got = ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

std::wstring Window::GetText() const {
    return GetText(hwnd_);
}

void Window::CenterWindow(HWND alternateOwner) const {
    if (!hwnd_) return;
    // The window centres over the alternate owner, else its owner, else its parent if it is a
    // child, else the work area.
    HWND around = alternateOwner ? alternateOwner : ::GetWindow(hwnd_, GW_OWNER);
    if (!around && (::GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD)) around = ::GetParent(hwnd_);
    RECT self{}, area{};
    ::GetWindowRect(hwnd_, &self);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &mi);
    // A hidden or minimised reference window falls back to the work area.
    if (around && ::IsWindowVisible(around) && !::IsIconic(around)) {
        ::GetWindowRect(around, &area);
    } else {
        area = mi.rcWork;
    }
    int w = self.right - self.left, h = self.bottom - self.top;
    // For example, an area 1920 wide and a window 800 wide give x = 560.
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    // Keep the window on the work area.
    x = std::max<int>(mi.rcWork.left, std::min<int>(x, mi.rcWork.right - w));
    y = std::max<int>(mi.rcWork.top, std::min<int>(y, mi.rcWork.bottom - h));
    // Child windows are placed in their parent's client coordinates.
    if (::GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD) {
        POINT pt{x, y};
        ::ScreenToClient(::GetParent(hwnd_), &pt);
        x = pt.x;
        y = pt.y;
    }
    ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace fw
