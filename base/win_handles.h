#pragma once
// The Win32 handle kinds used across the code base, on UniqueHandle.

#include <winsock2.h>
#include <windows.h>

#include "base/unique_handle.h"

namespace kq {

namespace traits {
struct Handle { // events, threads, processes, mutexes: "none" is null
    using Type = HANDLE;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type h) noexcept { ::CloseHandle(h); }
};
struct File { // CreateFile, CreateNamedPipe: "none" is INVALID_HANDLE_VALUE
    using Type = HANDLE;
    static Type invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Type h) noexcept { ::CloseHandle(h); }
};
struct RegKey {
    using Type = HKEY;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type h) noexcept { ::RegCloseKey(h); }
};
struct Module {
    using Type = HMODULE;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type h) noexcept { ::FreeLibrary(h); }
};
struct Socket {
    using Type = SOCKET;
    static Type invalid() noexcept { return INVALID_SOCKET; }
    static void close(Type h) noexcept { ::closesocket(h); }
};
struct FindFile {
    using Type = HANDLE;
    static Type invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Type h) noexcept { ::FindClose(h); }
};
struct Service { // the service control manager and the services it opens
    using Type = SC_HANDLE;
    static Type invalid() noexcept { return nullptr; }
    static void close(Type h) noexcept { ::CloseServiceHandle(h); }
};
} // namespace traits

using Handle = UniqueHandle<traits::Handle>;
using FileHandle = UniqueHandle<traits::File>;
using RegKey = UniqueHandle<traits::RegKey>;
using Module = UniqueHandle<traits::Module>;
using Socket = UniqueHandle<traits::Socket>;
using FindHandle = UniqueHandle<traits::FindFile>;
using ServiceHandle = UniqueHandle<traits::Service>;

} // namespace kq
