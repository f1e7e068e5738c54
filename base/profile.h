#pragma once
// The profile functions' copy of an INI file.

#include <windows.h>

#include <string>

namespace kq {

// Writes what the profile functions hold unwritten for `path` and drops their copy of it, so
// the next read parses the file as it is on disk now. Called before reading a file that another
// program may have changed while this one runs: Wine keeps the last files read and serves a
// file again from memory while its last-write time is unchanged, and a file replaced by a copy
// keeps the time of its source.
inline void FlushProfile(const std::wstring& path) {
    // All three null is the documented flush; it reports FALSE whatever it did.
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
}

} // namespace kq
