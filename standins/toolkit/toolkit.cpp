#include "standins/toolkit/toolkit.h"

#include <vector>

#include "base/text.h"
#include "base/win_handles.h"

namespace kq::standin {

std::wstring ModuleFolder(HMODULE module) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        // When the path does not fit, GetModuleFileNameW returns the full buffer size, so the
        // buffer doubles and the call is repeated until the name fits.
        const DWORD n = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) break;
        path.resize(path.size() * 2);
    }
    std::wstring text(path.data());
    // A path with no separator gives npos, and npos + 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_of(L"\\/") + 1);
}

void AppendLogLine(const std::wstring& path, std::wstring_view line) {
    FileHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    std::string bytes = WideToUtf8(line) + "\r\n";
    DWORD written = 0;
    ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring ProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                         const wchar_t* fallback) {
    // Values longer than 2047 characters come back cut short.
    std::vector<wchar_t> text(2048);
    ::GetPrivateProfileStringW(section, key, fallback, text.data(), static_cast<DWORD>(text.size()),
                               file.c_str());
    return text.data();
}

int ProfileInt(const std::wstring& file, const wchar_t* section, const wchar_t* key, int fallback) {
    return static_cast<int>(::GetPrivateProfileIntW(section, key, fallback, file.c_str()));
}

} // namespace kq::standin
