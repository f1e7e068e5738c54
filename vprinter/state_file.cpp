/*
 * Reads whole files, replaces files by writing a temporary copy beside them, and creates folder
 * chains, all with plain Win32 file calls. WriteFileAtomic writes path + ".tmp", flushes it and
 * moves it over path, so readers see either the old or the new contents.
 */
#include "vprinter/state_file.h"

#include "base/win_handles.h"

namespace kq::vprinter {

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return std::nullopt;
    LARGE_INTEGER size{};
    // Files over 16 MiB are refused rather than truncated; the limit also keeps the size within
    // the DWORD that ReadFile takes.
    if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > 16 * 1024 * 1024) return std::nullopt;
    std::string data(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file gives an empty string without calling ReadFile; a short read counts as a
    // failure.
    if (!data.empty() &&
        (!::ReadFile(f.get(), data.data(), static_cast<DWORD>(data.size()), &got, nullptr) ||
         got != data.size()))
        return std::nullopt;
    return data;
}

bool WriteFileAtomic(const std::wstring& path, std::string_view data) {
    const std::wstring tmp = path + L".tmp";
    {
        FileHandle f(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) return false;
        DWORD put = 0;
        if (!::WriteFile(f.get(), data.data(), static_cast<DWORD>(data.size()), &put, nullptr) ||
            put != data.size() || !::FlushFileBuffers(f.get())) {
            // The handle is closed first so that the temporary file can be deleted.
            f.reset();
            ::DeleteFileW(tmp.c_str());
            return false;
        }
    }
    if (!::MoveFileExW(tmp.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(tmp.c_str());
        return false;
    }
    return true;
}

bool EnsureFolder(const std::wstring& path) {
    if (path.empty()) return false;
    DWORD attr = ::GetFileAttributesW(path.c_str());
    // An existing path that is not a folder gives false.
    if (attr != INVALID_FILE_ATTRIBUTES) return (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
    auto slash = path.find_last_of(L"\\/");
    // Recursion stops at a drive root ("C:\a" does not recurse into "C:") and at a leading slash.
    // "C:\a\b" first ensures "C:\a", then creates "C:\a\b".
    if (slash != std::wstring::npos && slash > 0 && path[slash - 1] != L':')
        if (!EnsureFolder(path.substr(0, slash))) return false;
    // ERROR_ALREADY_EXISTS is accepted for a folder that appeared between the check and the
    // create.
    return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

} // namespace kq::vprinter
