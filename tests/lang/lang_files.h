#pragma once
// Language files in a private temporary folder, written as UTF-16LE with a BOM.

#include "base/win_handles.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kq::test {

// Sets the file's last-write time (a FILETIME as one number); returns it.
inline std::uint64_t SetWrittenAt(const std::wstring& file, std::uint64_t t) {
    const FILETIME when{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    kq::FileHandle h(CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h) SetFileTime(h.get(), nullptr, nullptr, &when);
    return t;
}

// Moves the file's last-write time to `seconds` before now (a file installed a while ago).
inline std::uint64_t SetWrittenAgo(const std::wstring& file, std::uint64_t seconds) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return SetWrittenAt(file, ((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) -
                                  seconds * 10'000'000);
}

class LangFolder {
public:
    LangFolder() {
        static int counter = 0;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"kq_lang_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(++counter);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~LangFolder() {
        for (const auto& f : files_)
            DeleteFileW(f.c_str());
        RemoveDirectoryW(path_.c_str());
    }
    LangFolder(const LangFolder&) = delete;
    LangFolder& operator=(const LangFolder&) = delete;

    const std::wstring& Path() const { return path_; }

    // Writes "<id>.DAT" from the given lines, joined by CR LF.
    std::wstring Write(int languageId, const std::vector<std::wstring>& lines) {
        wchar_t name[16];
        swprintf(name, 16, L"%04X.DAT", languageId);
        const std::wstring file = path_ + L"\\" + name;
        std::wstring text(1, L'\xFEFF');
        for (const auto& l : lines)
            text += l + L"\r\n";
        kq::FileHandle h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (h)
            WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                      &written, nullptr);
        files_.push_back(file);
        return file;
    }

private:
    std::wstring path_;
    std::vector<std::wstring> files_;
};

} // namespace kq::test
