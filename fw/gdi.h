#pragma once
// Ownership of device contexts and GDI objects, on the base library's UniqueHandle.

#include <windows.h>
#include <commctrl.h>

#include "base/unique_handle.h"

namespace fw {

namespace traits {
template <typename T> struct GdiObject { // fonts, brushes, pens, bitmaps, regions
    using Type = T;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type h) noexcept { ::DeleteObject(h); }
};
struct MemoryDC { // CreateCompatibleDC, CreateDCW
    using Type = HDC;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type h) noexcept { ::DeleteDC(h); }
};
// GetDC/GetWindowDC must be released with the window they came from.
struct WindowDCRef {
    HWND hwnd = nullptr;
    HDC dc = nullptr;
    friend bool operator==(const WindowDCRef& a, const WindowDCRef& b) noexcept {
        return a.hwnd == b.hwnd && a.dc == b.dc;
    }
};
struct WindowDC {
    using Type = WindowDCRef;
    static Type invalid() noexcept { return {}; }
    static void close(Type h) noexcept { ::ReleaseDC(h.hwnd, h.dc); }
};
struct Icon {
    using Type = HICON;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type h) noexcept { ::DestroyIcon(h); }
};
struct ImageList {
    using Type = HIMAGELIST;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type h) noexcept { ::ImageList_Destroy(h); }
};
} // namespace traits

using Font = kq::UniqueHandle<traits::GdiObject<HFONT>>;
using Brush = kq::UniqueHandle<traits::GdiObject<HBRUSH>>;
using Pen = kq::UniqueHandle<traits::GdiObject<HPEN>>;
using Bitmap = kq::UniqueHandle<traits::GdiObject<HBITMAP>>;
using Region = kq::UniqueHandle<traits::GdiObject<HRGN>>;
using MemoryDC = kq::UniqueHandle<traits::MemoryDC>;
using WindowDC = kq::UniqueHandle<traits::WindowDC>;
using Icon = kq::UniqueHandle<traits::Icon>;
using ImageList = kq::UniqueHandle<traits::ImageList>;

// GetDC (client area) or GetWindowDC (whole window), released on scope exit.
inline WindowDC ClientDC(HWND hwnd) {
    return WindowDC({hwnd, ::GetDC(hwnd)});
}
inline WindowDC WholeWindowDC(HWND hwnd) {
    return WindowDC({hwnd, ::GetWindowDC(hwnd)});
}

// Selects an object into a DC and puts the previous one back on scope exit,
// so that the object can be deleted afterwards.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(::SelectObject(dc, obj)) {}
    ~SelectGuard() {
        if (old_ && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

HINSTANCE ResourceInstance() noexcept; // fw/window.h

// A bitmap resource as a DIB section, from `module` (ResourceInstance() when
// null); empty when the module has no such picture.
inline Bitmap LoadPicture(UINT id, HINSTANCE module = nullptr) {
    return Bitmap(static_cast<HBITMAP>(::LoadImageW(module ? module : ResourceInstance(),
                                                    MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0,
                                                    LR_CREATEDIBSECTION)));
}

// BeginPaint/EndPaint pair.
class PaintDC {
public:
    explicit PaintDC(HWND hwnd) noexcept : hwnd_(hwnd) { dc_ = ::BeginPaint(hwnd, &ps_); }
    ~PaintDC() { ::EndPaint(hwnd_, &ps_); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC get() const noexcept { return dc_; }
    const PAINTSTRUCT& paint() const noexcept { return ps_; }

private:
    HWND hwnd_;
    HDC dc_;
    PAINTSTRUCT ps_{};
};

} // namespace fw
