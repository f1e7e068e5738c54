#include "base/library.h"

namespace kq {

namespace {
constexpr DWORD kAppAndSystem = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
}

HMODULE LoadAppLibrary(const wchar_t* fileName) {
    if (fileName == nullptr || *fileName == L'\0') return nullptr;
    return ::LoadLibraryExW(fileName, nullptr, kAppAndSystem);
}

bool RestrictLibrarySearch() {
    return ::SetDefaultDllDirectories(kAppAndSystem) != FALSE;
}

} // namespace kq
