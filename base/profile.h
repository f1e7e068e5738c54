#pragma once
// The profile functions' copy of an INI file.

#include <windows.h>

#include <string>
#include <vector>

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
    std::vector<wchar_t> buffer(first < kSmallest  ? kSmallest
                                : first > kLargest ? kLargest
                                                   : first);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD count = read(buffer.data(), size);
        if (count + 2 < size || size >= kLargest)
            return std::wstring(buffer.data(), count < size ? count : size - 1);
        buffer.resize(static_cast<size_t>(size) * 2);
    }
}

} // namespace kq
