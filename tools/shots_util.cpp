/*
 * Shared helpers of the picture command that turn a window into files and wait on dialogs.
 * SaveWindow repaints the window and copies its whole-window device context into a memory bitmap.
 * It then writes that bitmap with SaveBitmap and the window's texts with SaveWindowTexts, in that
 * order. SaveWindowTexts walks the children with EnumChildWindows and adds list-view columns and
 * combo-box items through the anonymous-namespace helpers, each text made single-line by OneLine.
 * Pump, ShownPopup and DistFolder let callers wait for dialogs and find the installation folder.
 */
#include "tools/shots.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "base/win_handles.h"
#include "fw/gdi.h"

namespace kqtools {

namespace {

std::wstring TextOf(HWND w) {
    // One extra place for the terminating null; the resize then keeps only what GetWindowTextW
    // copied, so a failed read gives an empty string.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(::GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND w) {
    wchar_t name[64] = {};
    ::GetClassNameW(w, name, 64);
    return name;
}

// A text on one line: line breaks shown as \n.
std::wstring OneLine(std::wstring text) {
    std::wstring out;
    for (wchar_t c : text) {
        // Carriage returns are dropped and line feeds become a literal backslash-n, so "a\r\nb"
        // becomes "a\nb" and each entry stays on one line.
        if (c == L'\r') continue;
        if (c == L'\n')
            out += L"\\n";
        else
            out += c;
    }
    return out;
}

void ListColumns(HWND list, const std::wstring& id, std::wstring& out) {
    // Columns are requested from 0 upward until LVM_GETCOLUMNW fails; a list view without columns
    // adds nothing.
    for (int n = 0;; ++n) {
        wchar_t text[260] = {};
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT;
        c.pszText = text;
        c.cchTextMax = 260;
        if (!::SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(n),
                            reinterpret_cast<LPARAM>(&c)))
            return;
        out += L"column\t" + id + L"\t" + std::to_wstring(n) + L"\t" + OneLine(text) + L"\n";
    }
}

void ComboItems(HWND combo, const std::wstring& id, std::wstring& out) {
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT len = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // CB_ERR is negative, so an item whose length cannot be read is skipped.
        if (len < 0) continue;
        std::wstring text(static_cast<size_t>(len) + 1, L'\0');
        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(len));
        out += L"item\t" + id + L"\t" + OneLine(text) + L"\n";
    }
}

BOOL CALLBACK AddChild(HWND child, LPARAM param) {
    auto& out = *reinterpret_cast<std::wstring*>(param);
    const std::wstring id = std::to_wstring(::GetDlgCtrlID(child));
    const std::wstring cls = ClassOf(child);
    // Tests the child's own WS_VISIBLE bit rather than IsWindowVisible, so a child of a hidden
    // parent still reads as visible.
    const bool visible = (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0;
    out += id + L"\t" + cls + L"\t" + (::IsWindowEnabled(child) ? L"1" : L"0") + L"\t" +
           (visible ? L"1" : L"0") + L"\t" + OneLine(TextOf(child)) + L"\n";
    if (cls == WC_LISTVIEWW) ListColumns(child, id, out);
    if (cls == WC_COMBOBOXW) ComboItems(child, id, out);
    return TRUE;
}

BOOL CALLBACK FindOwned(HWND w, LPARAM param) {
    auto* found = reinterpret_cast<HWND*>(param);
    // found[0] carries the owner in and found[1] the result out; returning FALSE stops at the
    // first visible owned window.
    if (::GetWindow(w, GW_OWNER) != found[0] || !::IsWindowVisible(w)) return TRUE;
    found[1] = w;
    return FALSE;
}

} // namespace

HWND ShownPopup(HWND owner) {
    HWND found[2] = {owner, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindOwned, reinterpret_cast<LPARAM>(found));
    return found[1];
}

bool SaveWindowTexts(HWND w, const std::wstring& path) {
    std::wstring out = L"caption\t" + OneLine(TextOf(w)) + L"\n";
    ::EnumChildWindows(w, &AddChild, reinterpret_cast<LPARAM>(&out));
    const std::string utf8 = kq::WideToUtf8(out);
    kq::FileHandle f(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD n = 0;
    return f && ::WriteFile(f.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &n, nullptr);
}

std::wstring DistFolder() {
    wchar_t exe[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // Example: "C:\build\bin\x.exe" loses "\x.exe", then keeps "C:\build\" and gets "dist\"
    // appended.
    std::wstring path(exe, n);
    path.erase(path.find_last_of(L'\\'));
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"dist\\";
}

void Pump(DWORD ms) {
    // At least one dispatch round and a 10 ms sleep run even when ms is 0.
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
    // A positive height makes a bottom-up DIB, the row order BMP files store; at 32 bits no row
    // padding is needed, so the buffer is cx*cy*4 bytes.
    bi.bmiHeader.biHeight = cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<unsigned char> bits(static_cast<size_t>(cx) * static_cast<size_t>(cy) * 4);
    // A zero width or height leaves the buffer empty and returns false.
    if (bits.empty() ||
        !::GetDIBits(dc, bmp, 0, static_cast<UINT>(cy), bits.data(), &bi, DIB_RGB_COLORS))
        return false;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    // Pixels follow the file header and the info header directly; there is no colour table.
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
    // The whole-window context includes the frame, matching the GetWindowRect size.
    fw::WindowDC src = fw::WholeWindowDC(w);
    fw::Bitmap bmp(::CreateCompatibleBitmap(src.get().dc, cx, cy));
    fw::MemoryDC mem(::CreateCompatibleDC(src.get().dc));
    if (!bmp || !mem) return false;
    {
        // The guard deselects the bitmap before SaveBitmap, which takes a bitmap not selected into
        // any device context.
        fw::SelectGuard sel(mem.get(), bmp.get());
        ::BitBlt(mem.get(), 0, 0, cx, cy, src.get().dc, 0, 0, SRCCOPY);
    }
    const std::wstring texts = path.substr(0, path.find_last_of(L'.')) + L".txt";
    // If the bitmap cannot be written, the text file is not attempted.
    return SaveBitmap(mem.get(), bmp.get(), cx, cy, path) && SaveWindowTexts(w, texts);
}

} // namespace kqtools
