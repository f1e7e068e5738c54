#pragma once
// Shared by the data manager's tests: a fresh folder per test, whole-file
// reads and writes, and a watch on the largest allocation and on the trace
// lines written while a piece of code runs.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kq::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        wchar_t tmp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, tmp);
        path_ = fs::path(tmp) / (L"kq-plugin-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::wstring Str() const { return path_.wstring(); }
    fs::path Path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

inline std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

inline void PutIntAt(std::vector<uint8_t>& b, size_t at, int32_t v) {
    std::memcpy(&b[at], &v, 4);
}

// The largest single allocation made through operator new while one of these
// lives (the test program replaces the global operator new to count it).
class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    std::size_t Largest() const;
};

// Trace lines ("T ...") written while one of these lives. OutputDebugString
// raises a debug-print exception, which a vectored handler sees first.
class TraceWatch {
public:
    TraceWatch();
    ~TraceWatch();
    std::vector<std::string> Lines() const;

private:
    void* handler_;
};

} // namespace kq::test
