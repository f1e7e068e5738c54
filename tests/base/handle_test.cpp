/*
 * Tests the owning wrappers for handles, files, registry keys, modules and sockets. Each test
 * acquires a real system object and lets the wrapper leave scope, reset or move. It then probes
 * the raw value with a system call to see whether it was closed. File handles use
 * INVALID_HANDLE_VALUE as their empty value and sockets use INVALID_SOCKET, not null.
 */
#include <gtest/gtest.h>

#include "base/win_handles.h"

namespace {

// GetHandleInformation fails for a value that is no longer an open handle, which makes it a probe
// for whether the wrapper closed it.
bool IsOpen(HANDLE h) {
    DWORD flags = 0;
    return ::GetHandleInformation(h, &flags) != FALSE;
}

TEST(UniqueHandle, ClosesOnScopeExitAndOnReset) {
    HANDLE raw = nullptr;
    {
        kq::Handle ev(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        raw = ev.get();
        ASSERT_TRUE(ev);
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));

    kq::Handle ev(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    raw = ev.get();
    // reset closes the handle it owns and leaves the wrapper empty, so it then tests false.
    ev.reset();
    EXPECT_FALSE(ev);
    EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueHandle, MoveTransfersOwnershipOnce) {
    kq::Handle a(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE raw = a.get();
    kq::Handle b(std::move(a));
    // The moved-from wrapper is left empty, so only b closes the event.
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), raw);

    kq::Handle c(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE other = c.get();
    c = std::move(b); // the handle c held is closed, b's moves over
    EXPECT_FALSE(IsOpen(other));
    EXPECT_EQ(c.get(), raw);
    EXPECT_TRUE(IsOpen(raw));

    // release hands back the raw value and empties c, so closing it is now the test's job.
    HANDLE released = c.release();
    EXPECT_FALSE(c);
    EXPECT_TRUE(IsOpen(released)); // release gives up ownership without closing
    ::CloseHandle(released);
}

TEST(UniqueHandle, FileKindTreatsInvalidHandleValueAsEmpty) {
    kq::FileHandle none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), INVALID_HANDLE_VALUE);

    kq::FileHandle missing(::CreateFileW(L"C:\\no\\such\\kq-file.txt", GENERIC_READ, 0, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    // Because the empty value is the same as CreateFile's failure value, a failed open tests
    // false.
    EXPECT_FALSE(missing); // failure of CreateFile is INVALID_HANDLE_VALUE, not null

    wchar_t dir[MAX_PATH], path[MAX_PATH];
    ::GetTempPathW(MAX_PATH, dir);
    ::GetTempFileNameW(dir, L"kqh", 0, path);
    HANDLE raw;
    {
        kq::FileHandle f(::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(f);
        raw = f.get();
    }
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_TRUE(::DeleteFileW(path)); // an open handle without sharing would block this
}

TEST(UniqueHandle, RegistryKeyPutAndClose) {
    kq::RegKey key;
    // put() supplies the address of the wrapper's slot as the out-parameter, so the new key is
    // owned from the start.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\KQUtilityTests\\base_handle", 0,
                                nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    EXPECT_TRUE(key);
    DWORD v = 7;
    EXPECT_EQ(
        ::RegSetValueExW(key.get(), L"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v),
        ERROR_SUCCESS);
    // The key is closed before its tree is deleted.
    key.reset();
    EXPECT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KQUtilityTests\\base_handle"),
              ERROR_SUCCESS);
}

TEST(UniqueHandle, ModuleIsFreedOnReset) {
    kq::Module m(::LoadLibraryW(L"version.dll"));
    ASSERT_TRUE(m);
    EXPECT_NE(::GetProcAddress(m.get(), "GetFileVersionInfoSizeW"), nullptr);
    m.reset();
    // This check holds only while nothing else in the process keeps version.dll loaded.
    EXPECT_EQ(::GetModuleHandleW(L"version.dll"), nullptr);
}

TEST(UniqueHandle, SocketKindUsesInvalidSocket) {
    WSADATA wsa;
    // Winsock must be started before socket() is called; WSACleanup at the end balances it.
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    SOCKET raw;
    {
        kq::Socket s(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        ASSERT_TRUE(s);
        raw = s.get();
        int type = 0, len = sizeof type;
        EXPECT_EQ(::getsockopt(raw, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len), 0);
    }
    int type = 0, len = sizeof type;
    // Once the wrapper has closed the socket, the same query fails with SOCKET_ERROR.
    EXPECT_EQ(::getsockopt(raw, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len),
              SOCKET_ERROR);
    kq::Socket none;
    EXPECT_EQ(none.get(), INVALID_SOCKET);
    ::WSACleanup();
}

} // namespace
