#include "tools/shots.h"

#include "base/win_handles.h"
#include "fw/gdi.h"

namespace kqtools {

void Pump(DWORD ms) {
    ULONGLONG end = ::GetTickCount64() + ms;
    MSG msg;
    do {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    } while (::GetTickCount64() < end);
}

bool SaveWindow(HWND w, const std::wstring& path) {
    ::RedrawWindow(w, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rc{};
    ::GetWindowRect(w, &rc);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    fw::WindowDC src = fw::WholeWindowDC(w);
    fw::Bitmap dib(::CreateDIBSection(src.get().dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    fw::MemoryDC mem(::CreateCompatibleDC(src.get().dc));
    if (!dib || !mem) return false;
    {
        fw::SelectGuard sel(mem.get(), dib.get());
        ::BitBlt(mem.get(), 0, 0, cx, cy, src.get().dc, 0, 0, SRCCOPY);
    }
    DWORD size = static_cast<DWORD>(cx) * static_cast<DWORD>(cy) * 4;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + size;
    kq::FileHandle f(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!f) return false;
    DWORD n = 0;
    ::WriteFile(f.get(), &fh, sizeof fh, &n, nullptr);
    ::WriteFile(f.get(), &bi.bmiHeader, sizeof bi.bmiHeader, &n, nullptr);
    ::WriteFile(f.get(), bits, size, &n, nullptr);
    return true;
}

} // namespace kqtools
