// Loading one screen of a language file (selection, then seven sections read
// through the profile reader and parsed into tables) against its floor,
// reading the file's bytes once. Both run side by side, round by round; the
// median of the rounds' ratios is printed. A second pair does the same for a
// generated file with one 64 KB section. A third figure is the first load of a
// screen after the file changed, when the platform's reader parses the file
// again instead of serving it from its own copy.
//
// lang_load_bench [language folder]   (default: LANG of the build's installation folder)

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/text.h"
#include "bench/result_line.h"
#include "bench/timing.h"
#include "tests/installed_folder.h"
#include "base/win_handles.h"
#include "lang/lang_res_mgr.h"

namespace {

using kq::bench::Median;
using kq::bench::Seconds;

constexpr int kLoads = 200;
constexpr int kRounds = 7;

std::size_t ReadBytes(const std::wstring& file) {
    kq::FileHandle h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return 0;
    std::string bytes(::GetFileSize(h.get(), nullptr), '\0');
    DWORD read = 0;
    ::ReadFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    return read;
}

// Per load, in seconds, one round.
template <typename Work> double Round(Work work, std::size_t& sum) {
    LARGE_INTEGER a, b;
    ::QueryPerformanceCounter(&a);
    for (int i = 0; i < kLoads; ++i)
        sum += work();
    ::QueryPerformanceCounter(&b);
    return Seconds(a, b) / kLoads;
}

unsigned LoadOnce(const std::wstring& folder, const wchar_t* screen) {
    CLangResMgr m;
    if (m.SelectLanguage(folder, 0x0409, 0x0409) < 0 || m.LoadScreen(screen) != 0) return 0u;
    return static_cast<unsigned>(m.Table(LangTable::Captions).size() +
                                 m.Table(LangTable::ScreenStrings).size() + m.ComboItems().size());
}

// Sets the file's last-write time `ago` 100-ns units before now: a new version of the file as
// far as its stamp goes, and old enough to be kept (installed files are).
void SetWrittenAgo(const std::wstring& file, std::uint64_t ago) {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const std::uint64_t t = ((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) - ago;
    const FILETIME when{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    kq::FileHandle h(::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h) ::SetFileTime(h.get(), nullptr, nullptr, &when);
}

void Compare(const char* key, const char* what, const std::wstring& folder, const wchar_t* screen) {
    const std::wstring file = folder + L"\\0409.DAT";
    std::size_t sum = 0;
    std::vector<double> load, floor, ratio;
    for (int round = 0; round < kRounds; ++round) {
        load.push_back(Round([&] { return LoadOnce(folder, screen); }, sum));
        floor.push_back(Round([&] { return static_cast<unsigned>(ReadBytes(file)); }, sum));
        ratio.push_back(load.back() / floor.back());
    }
    std::printf(
        "%-34s load %9.1f us   read bytes %8.1f us   ratio %6.1f (rounds %.1f-%.1f)  (%zu)\n", what,
        Median(load) * 1e6, Median(floor) * 1e6, Median(ratio),
        *std::min_element(ratio.begin(), ratio.end()),
        *std::max_element(ratio.begin(), ratio.end()), sum);
    kq::bench::PrintResult(key, Median(load) * 1e6, Median(floor) * 1e6, "us");

    // The first load after the file changed: its stamp moves before every load (the file must
    // be writable: the shipped file is measured through a copy).
    std::vector<double> first;
    for (int round = 0; round < kRounds; ++round) {
        double total = 0;
        for (int i = 0; i < kLoads / 10; ++i) {
            SetWrittenAgo(file, 36'000'000'000ull + (round * kLoads + i) * 10'000'000ull);
            LARGE_INTEGER a, b;
            ::QueryPerformanceCounter(&a);
            sum += LoadOnce(folder, screen);
            ::QueryPerformanceCounter(&b);
            total += Seconds(a, b);
        }
        first.push_back(total / (kLoads / 10));
    }
    std::printf("%-34s first load after a change %9.1f us, ratio %6.1f\n", "", Median(first) * 1e6,
                Median(first) / Median(floor));
    std::string firstKey = std::string(key) + "-first";
    kq::bench::PrintResult(firstKey.c_str(), Median(first) * 1e6, Median(floor) * 1e6, "us");
}

std::wstring TempFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// A copy of the shipped file, with the shipped file's times.
std::wstring CopyOf(const std::wstring& folder) {
    const std::wstring copy = TempFolder(L"kq_lang_bench_shipped_");
    ::CopyFileW((folder + L"\\0409.DAT").c_str(), (copy + L"\\0409.DAT").c_str(), FALSE);
    SetWrittenAgo(copy + L"\\0409.DAT", 36'000'000'000ull);
    return copy;
}

// A file with one screen whose strings section holds about 64 KB of text.
std::wstring WriteLargeFile() {
    const std::wstring folder = TempFolder(L"kq_lang_bench_");
    std::wstring text(1, L'\xFEFF');
    text += L"[BIG_STR]\r\n";
    for (int i = 0; i < 1500; ++i)
        text += L"STR_LINE_" + std::to_wstring(i) + L"=Line " + std::to_wstring(i) +
                L" of a long screen section\r\n";
    kq::FileHandle h(::CreateFileW((folder + L"\\0409.DAT").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (h)
        ::WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                    &written, nullptr);
    h.reset();
    SetWrittenAgo(folder + L"\\0409.DAT", 36'000'000'000ull); // an hour ago, as installed
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    const std::wstring folder =
        argc > 1 ? kq::Utf8ToWide(argv[1]) : kq::test::DistFolder() + L"LANG";
    if (::GetFileAttributesW((folder + L"\\0409.DAT").c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "no 0409.DAT in the language folder\n");
        return 1;
    }
    std::printf("per load, median of %d rounds of %d\n", kRounds, kLoads);
    const std::wstring shipped = CopyOf(folder);
    Compare("lang-screen", "shipped 0409.DAT, ADD_PORT_DLG", shipped, L"ADD_PORT_DLG");
    ::DeleteFileW((shipped + L"\\0409.DAT").c_str());
    ::RemoveDirectoryW(shipped.c_str());
    const std::wstring large = WriteLargeFile();
    Compare("lang-64k", "generated, one 64 KB section", large, L"BIG");
    ::DeleteFileW((large + L"\\0409.DAT").c_str());
    ::RemoveDirectoryW(large.c_str());
    return 0;
}
