#pragma once
// Loading the outside libraries that the shell binds by plain file name
// (KQComm.dll, PrtInfMgrDLL.dll). The program runs elevated, so a library is
// taken from the executable's folder or the system folder only: never from
// the current folder or PATH, which the standard search order also tries and
// where anybody may have left a file of that name.

#include <windows.h>

namespace kq {

// A plain file name is searched beside the executable, then in the system
// folder; a full path is loaded as it is. Null when there is no such library.
HMODULE LoadAppLibrary(const wchar_t* fileName);

// A library of another product at a full path (a relative one is refused);
// its own imports come from its folder or the system folder.
HMODULE LoadLibraryAt(const wchar_t* fullPath);

// An export as a pointer of its contract's type; null when the library lacks it.
template <typename Fn> Fn LibraryExport(HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// Sets `out` to the export; true when the library has it.
template <typename Fn> bool ResolveExport(HMODULE library, const char* name, Fn& out) {
    out = LibraryExport<Fn>(library, name);
    return out != nullptr;
}

// Restricts the process's default search (LoadLibraryW and the libraries'
// own imports) to the same folders; called first thing at start.
bool RestrictLibrarySearch();

} // namespace kq
