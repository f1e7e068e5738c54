#pragma once
// A fresh folder per test, removed again afterwards, and UTF-16LE profile
// files written into it.

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace kqtest {

class TempFolder {
public:
    explicit TempFolder(const std::wstring& tag) {
        static std::atomic<int> counter{0};
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        path_ = std::wstring(base) + L"kq_app_" + tag + L"_" +
                std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    // The folder with a trailing backslash, as the application folder is held.
    std::wstring Slash() const { return path_ + L"\\"; }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// Writes a profile file as UTF-16LE with a byte-order mark.
inline void WriteUtf16File(const std::wstring& path, const std::wstring& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(0xFF));
    out.put(static_cast<char>(0xFE));
    for (wchar_t c : text) {
        out.put(static_cast<char>(c & 0xFF));
        out.put(static_cast<char>((c >> 8) & 0xFF));
    }
}

inline bool IsFolder(const std::wstring& path) {
    const DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace kqtest
