#pragma once
// The backup export's source file (function 65 of the menu entry with item
// id 2): the printer settings the setting screens hold, written by the
// memory switch module into the temporary folder as a profile file (UTF-16),
// its path handed back. docs/setting-screens.md gives the file's sections.

#include <cstdint>
#include <string>

#include "standins/plugins/common/plugin_screen.h"

namespace kq::screens {

inline constexpr wchar_t kBackupSourceName[] = L"KQBackupSource.ini";

// Writes the file beside a temporary one and replaces it whole, so a reader
// never sees half of it. The file's path, or empty when it could not be written.
std::wstring WriteBackupSource(const CPluginScreen& screen);

// Function 65: fills `buffer` (kBackupSourceChars characters, zero-filled
// first) with the path: 1; 0 with an empty buffer when no file could be
// written or the path does not fit; -5000 without a buffer.
int32_t AnswerBackupSource(const CPluginScreen& screen, wchar_t* buffer);

} // namespace kq::screens
