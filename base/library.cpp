/*
 * Loads libraries with LoadLibraryExW search flags that leave out the current folder and PATH. A
 * bare name is looked up beside the executable, then in System32. A full path has its own imports
 * resolved beside it. RestrictLibrarySearch sets the same limits as the process-wide default.
 */
#include "base/library.h"

namespace kq {

namespace {
constexpr DWORD kAppAndSystem = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
}

HMODULE LoadAppLibrary(const wchar_t* fileName) {
    if (fileName == nullptr || *fileName == L'\0') return nullptr;
    return ::LoadLibraryExW(fileName, nullptr, kAppAndSystem);
}

HMODULE LoadLibraryAt(const wchar_t* fullPath) {
    // A full path names a drive (C:\...) or a share (\\server\...).
    if (fullPath == nullptr ||
        !((fullPath[0] != L'\0' && fullPath[1] == L':' && fullPath[2] == L'\\') ||
          (fullPath[0] == L'\\' && fullPath[1] == L'\\')))
        return nullptr;
    // DLL_LOAD_DIR takes the library's imports from the folder it was loaded from, and this flag
    // needs a fully qualified path, hence the drive-or-share check above.
    return ::LoadLibraryExW(fullPath, nullptr,
                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

bool RestrictLibrarySearch() {
    return ::SetDefaultDllDirectories(kAppAndSystem) != FALSE;
}

} // namespace kq
