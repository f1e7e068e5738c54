#pragma once
// Shared by the stand-ins of the outside tools (the port configuration
// library, the port assignment tool, the port communication service): each
// keeps its script and its log beside itself.

#include <windows.h>

#include <string>
#include <string_view>

namespace kq::standin {

// The folder of a module (null: the program), ending in a backslash.
std::wstring ModuleFolder(HMODULE module);

// Appends one line (UTF-8, CR LF) to a log file in one write, so lines of
// several processes never mix; readers may read while it is written.
void AppendLogLine(const std::wstring& path, std::wstring_view line);

// A text / integer of a profile file.
std::wstring ProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                         const wchar_t* fallback = L"");
int ProfileInt(const std::wstring& file, const wchar_t* section, const wchar_t* key,
               int fallback = 0);

} // namespace kq::standin
