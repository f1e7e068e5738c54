#pragma once
// The menu tree drawn for the picture command.
#include <string>

// Saves "menu_tree.bmp" into `folder` (ending in a backslash).
bool SaveMenuPictures(const std::wstring& folder);
