#pragma once
// The wlanapi.dll stand-in as a test sees it: a script written to a folder of
// the test's own and named by KQ_WLAN_SCRIPT (each world a fresh one), the
// log of every call, the profile documents written, and the handles and
// lists still held.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/temp_folder.h"
#include "base/text.h"

namespace kq::test {

// The wlanapi.dll the program calls. The program loads it on its first call, so it is loaded
// here (the same module, the native override included) rather than only looked up.
inline HMODULE WlanModule() {
    HMODULE loaded = ::GetModuleHandleW(L"wlanapi.dll");
    return loaded ? loaded : ::LoadLibraryW(L"wlanapi.dll");
}

inline constexpr const char* kIface0 = "{11111111-2222-3333-4444-555555555555}";
inline constexpr const char* kIface1 = "{66666666-7777-8888-9999-AAAAAAAAAAAA}";

// Escapes a text for a JSON string.
inline std::string JsonText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

class StandinWorld {
public:
    // `members`: the script's members without braces and without "log".
    explicit StandinWorld(const std::string& members) {
        static std::atomic<int> serial{0};
        folder_ = folderRoot_.Path() + L"\\w" + std::to_wstring(++serial);
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        const std::wstring script = folder_ + L"\\script.json";
        std::ofstream(std::filesystem::path(script), std::ios::binary)
            << "{\"log\": \"" << JsonText(WideToUtf8(LogPath())) << "\""
            << (members.empty() ? "" : ", ") << members << "}";
        ::SetEnvironmentVariableW(L"KQ_WLAN_SCRIPT", script.c_str());
    }
    ~StandinWorld() { ::SetEnvironmentVariableW(L"KQ_WLAN_SCRIPT", nullptr); }

    std::wstring LogPath() const { return folder_ + L"\\wlan.log"; }
    std::string Log() const { return Read(LogPath()); }
    // The n-th profile document written (1 = first); "" when none.
    std::string Profile(int n) const {
        return Read(LogPath() + L".profile" + std::to_wstring(n) + L".xml");
    }

    // Handles opened and lists handed out that were not given back.
    static void Outstanding(int& handles, int& memory) {
        using Fn = void (*)(int*, int*);
        auto fn = reinterpret_cast<Fn>(
            reinterpret_cast<void*>(::GetProcAddress(WlanModule(), "KqWlanOutstanding")));
        handles = memory = -1;
        if (fn) fn(&handles, &memory);
    }

private:
    static std::string Read(const std::wstring& path) {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    kqtest::TempFolder folderRoot_{L"wlan"};
    std::wstring folder_;
};

// True when the process runs with the stand-in instead of the platform's wlanapi.dll.
inline bool StandinLoaded() {
    return ::GetProcAddress(WlanModule(), "KqWlanOutstanding") != nullptr;
}

inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace kq::test
