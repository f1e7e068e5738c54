#pragma once
// The profile functions' copy of an INI file.

#include <windows.h>

#include <memory>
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

// Reads a list of NUL-terminated strings (a section's lines, the section names, a section's key
// names) through a profile reader `read(buffer, size)` that answers size - 2 when the list did
// not fit. The buffer doubles until the list fits, so a large section costs a few reads rather
// than one per kilobyte (each read parses the whole file). Returns the characters the reader
// counted: every string with its NUL, without the list's closing NUL; empty when there is none.
// `first` is the size to start with, e.g. the file's size when a section cannot be larger.
template <typename Read> std::wstring ReadProfileList(Read read, DWORD first = 1024) {
    constexpr DWORD kSmallest = 1024;
    constexpr DWORD kLargest = 1u << 24; // a list that large is cut there, never read forever
    DWORD size = first < kSmallest ? kSmallest : first > kLargest ? kLargest : first;
    for (;;) {
        // Not zeroed: it may be as large as the whole file, and only what the reader wrote is kept.
        const auto buffer = std::make_unique_for_overwrite<wchar_t[]>(size);
        const DWORD count = read(buffer.get(), size);
        if (count + 2 < size || size >= kLargest)
            return std::wstring(buffer.get(), count < size ? count : size - 1);
        size *= 2;
    }
}

} // namespace kq
