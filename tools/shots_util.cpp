#include "tools/shots.h"

#include <vector>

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

bool SaveBitmap(HDC dc, HBITMAP bmp, int cx, int cy, const std::wstring& path) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<unsigned char> bits(static_cast<size_t>(cx) * static_cast<size_t>(cy) * 4);
    if (bits.empty() ||
        !::GetDIBits(dc, bmp, 0, static_cast<UINT>(cy), bits.data(), &bi, DIB_RGB_COLORS))
        return false;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(bits.size());
    kq::FileHandle f(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!f) return false;
    DWORD n = 0;
    return ::WriteFile(f.get(), &fh, sizeof fh, &n, nullptr) &&
           ::WriteFile(f.get(), &bi.bmiHeader, sizeof bi.bmiHeader, &n, nullptr) &&
           ::WriteFile(f.get(), bits.data(), static_cast<DWORD>(bits.size()), &n, nullptr);
}

bool SaveWindow(HWND w, const std::wstring& path) {
    ::RedrawWindow(w, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rc{};
    ::GetWindowRect(w, &rc);
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    fw::WindowDC src = fw::WholeWindowDC(w);
    fw::Bitmap bmp(::CreateCompatibleBitmap(src.get().dc, cx, cy));
    fw::MemoryDC mem(::CreateCompatibleDC(src.get().dc));
    if (!bmp || !mem) return false;
    {
        fw::SelectGuard sel(mem.get(), bmp.get());
        ::BitBlt(mem.get(), 0, 0, cx, cy, src.get().dc, 0, 0, SRCCOPY);
    }
    return SaveBitmap(mem.get(), bmp.get(), cx, cy, path);
}

} // namespace kqtools
