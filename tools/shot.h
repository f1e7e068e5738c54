#pragma once
// Pieces of the picture command (kq_screenshots.exe) shared by its files.

#include <windows.h>

#include <string>

// Dispatches messages for `ms` milliseconds.
void Pump(DWORD ms);
// Saves the window as it is drawn now as a 32-bit BMP file.
bool SaveWindow(HWND w, const std::wstring& path);
// The add-port dialog with each of its pages shown, over whatever device
// ports the communication library finds; the number of pictures that failed.
int ShootAddPortPages(const std::wstring& folder);
