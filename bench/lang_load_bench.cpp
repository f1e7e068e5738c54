// Loading one screen of a language file (selection, then seven sections read
// through the profile reader and parsed into tables) against its floor,
// reading the file's bytes once. Both run side by side; the ratio is printed.
// A second pair does the same for a generated file with one large section,
// where the section buffer grows in 1024-character steps.
//
// lang_load_bench [language folder]   (default: ..\dist\LANG beside the exe)

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/text.h"
#include "bench/result_line.h"
#include "base/win_handles.h"
#include "lang/lang_res_mgr.h"

namespace {

constexpr int kLoads = 200;
constexpr int kRounds = 5;

std::wstring DefaultFolder() {
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder = exe;
    folder.resize(folder.find_last_of(L'\\'));
    return folder + L"\\..\\dist\\LANG";
}

std::size_t ReadBytes(const std::wstring& file) {
    kq::FileHandle h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return 0;
    std::string bytes(::GetFileSize(h.get(), nullptr), '\0');
    DWORD read = 0;
    ::ReadFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    return read;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER freq;
    ::QueryPerformanceFrequency(&freq);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(freq.QuadPart);
}

template <typename Work> double Best(Work work, std::size_t& sum) {
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        LARGE_INTEGER a, b;
        ::QueryPerformanceCounter(&a);
        for (int i = 0; i < kLoads; ++i)
            sum += work();
        ::QueryPerformanceCounter(&b);
        best = std::min(best, Seconds(a, b));
    }
    return best / kLoads;
}

void Compare(const char* key, const char* what, const std::wstring& folder, const wchar_t* screen) {
    const std::wstring file = folder + L"\\0409.DAT";
    std::size_t sum = 0;
    const double load = Best(
        [&] {
            CLangResMgr m;
            if (m.SelectLanguage(folder, 0x0409, 0x0409) < 0 || m.LoadScreen(screen) != 0)
                return 0u;
            return static_cast<unsigned>(m.Table(LangTable::Captions).size() +
                                         m.Table(LangTable::ScreenStrings).size() +
                                         m.ComboItems().size());
        },
        sum);
    const double floor = Best([&] { return static_cast<unsigned>(ReadBytes(file)); }, sum);
    std::printf("%-34s load %9.1f us   read bytes %8.1f us   ratio %6.1f   (%zu)\n", what,
                load * 1e6, floor * 1e6, load / floor, sum);
    kq::bench::PrintResult(key, load * 1e6, floor * 1e6, "us");
}

// A file with one screen whose strings section holds about 64 KB of text.
std::wstring WriteLargeFile() {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder =
        std::wstring(temp) + L"kq_lang_bench_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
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
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    const std::wstring folder = argc > 1 ? kq::Utf8ToWide(argv[1]) : DefaultFolder();
    if (::GetFileAttributesW((folder + L"\\0409.DAT").c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "no 0409.DAT in the language folder\n");
        return 1;
    }
    std::printf("per load, best of %d rounds of %d\n", kRounds, kLoads);
    Compare("lang-screen", "shipped 0409.DAT, ADD_PORT_DLG", folder, L"ADD_PORT_DLG");
    const std::wstring large = WriteLargeFile();
    Compare("lang-64k", "generated, one 64 KB section", large, L"BIG");
    ::DeleteFileW((large + L"\\0409.DAT").c_str());
    ::RemoveDirectoryW(large.c_str());
    return 0;
}
