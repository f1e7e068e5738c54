#pragma once
// Helpers of the picture command (tools/screenshots.sh).

#include <windows.h>

#include <string>

namespace kqtools {

// Dispatches messages for `ms` milliseconds.
void Pump(DWORD ms);
// Saves a bitmap (not selected into any device context; `dc` gives its
// colours) as a 32-bit BMP file of cx by cy pixels.
bool SaveBitmap(HDC dc, HBITMAP bmp, int cx, int cy, const std::wstring& path);
// Paints the window and its children and saves the whole window as a 32-bit BMP.
bool SaveWindow(HWND w, const std::wstring& path);

// The main window with its strips and a test setting screen, named after the
// screen's scale (main_window_96dpi.bmp, main_window_144dpi.bmp); with
// `operation`, also a test operation against a virtual printer behind the
// communication dialog, caught half way (comm_dialog_operation.bmp). The
// number of pictures that failed.
int MainWindowPictures(const std::wstring& folder, bool operation);

// The add-port dialog with each of its pages shown, over whatever device
// ports the communication library finds (dlg190_add_port_<page>.bmp); the
// number of pictures that failed.
int AddPortPictures(const std::wstring& folder);

} // namespace kqtools
