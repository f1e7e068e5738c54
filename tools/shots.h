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
// Paints the window and its children and saves the whole window as a 32-bit
// BMP; beside it (the same name ending in .txt, UTF-8) the texts the picture
// shows, as read from the windows (SaveWindowTexts).
bool SaveWindow(HWND w, const std::wstring& path);
// One line per window, the window itself first and then its children in
// z-order: "caption<TAB>text" for the window, "<id><TAB><class><TAB>enabled
// 0|1<TAB>visible 0|1<TAB>text" per child, "column<TAB><id><TAB><n><TAB>text"
// per list-view column and "item<TAB><id><TAB>text" per combo-box item. The
// check of the picture command (tests/scripts/screenshots_test.sh) reads it.
bool SaveWindowTexts(HWND w, const std::wstring& path);

// The main window with its strips and a test setting screen, named after the
// screen's scale (main_window_96dpi.bmp, main_window_144dpi.bmp); with
// `operation`, also a test operation against a virtual printer behind the
// communication dialog, caught half way (comm_dialog_operation.bmp). The
// number of pictures that failed.
int MainWindowPictures(const std::wstring& folder, bool operation);

// The add-port dialog with each of its pages shown, over whatever device
// ports the communication library finds (dlg190_add_port_<page>.bmp), and
// the wait dialog of the serial page's port assignment tool when the tool is
// installed (dlg193_waite.bmp); the number of pictures that failed.
int AddPortPictures(const std::wstring& folder);

// The about box as the main window's system menu shows it, the printer
// selection dialog as start-up shows it (texts, list columns and buttons from
// the installation's language files and AppInfo.ini) and the language
// dialog its Select button opens (dlg100_about, dlg138_printer_select,
// dlg153_select_lang); the number of pictures that failed.
int DialogPictures(const std::wstring& folder);

// A visible window of this thread that `owner` owns (the modal dialog it shows), or null.
HWND ShownPopup(HWND owner);

// The installation folder beside this program's bin folder, with a backslash.
std::wstring DistFolder();

} // namespace kqtools
