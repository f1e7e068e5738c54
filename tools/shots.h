#pragma once
// Helpers of the picture command (tools/screenshots.sh).

#include <windows.h>

#include <string>

namespace kqtools {

// Dispatches messages for `ms` milliseconds.
void Pump(DWORD ms);
// Paints the window and its children and saves the whole window as a 32-bit BMP.
bool SaveWindow(HWND w, const std::wstring& path);

// The main window with its strips and a test setting screen, named after the
// screen's scale (main_window_96dpi.bmp, main_window_144dpi.bmp); with
// `operation`, also a test operation against a virtual printer behind the
// communication dialog, caught half way (comm_dialog_operation.bmp). The
// number of pictures that failed.
int MainWindowPictures(const std::wstring& folder, bool operation);

} // namespace kqtools
