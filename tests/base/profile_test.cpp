#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/profile.h"
#include "base/win_handles.h"

namespace {

// A UTF-16 profile file in the temporary folder, removed at the end.
class ProfileFile {
public:
    explicit ProfileFile(const std::wstring& text) {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"kq_profile_list_" +
                std::to_wstring(::GetCurrentProcessId()) + L".ini";
        const std::wstring bytes = L"\xFEFF" + text;
        kq::FileHandle h(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ::WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size() * sizeof(wchar_t)),
                    &written, nullptr);
    }
    ~ProfileFile() { ::DeleteFileW(path_.c_str()); }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// Lines of `total` characters in all (each line with its NUL), as the reader lists them.
std::wstring Lines(size_t total, std::wstring* file) {
    std::wstring list;
    for (int i = 0; list.size() < total; ++i) {
        std::wstring line = L"K" + std::to_wstring(i) + L"=";
        const size_t room = total - list.size() - line.size() - 1;
        line += std::wstring(room <= 120 ? room : 60, L'v'); // the last line fills up
        list += line + L'\0';
        *file += line + L"\r\n";
    }
    return list;
}

TEST(ProfileList, ReadsSectionsAroundEachBufferSizeInFewReads) {
    // Lists just below, on and above the buffer's sizes, up to a section of about 64 KB.
    for (size_t total : {1021u, 1022u, 1023u, 1024u, 2046u, 2047u, 2048u, 4095u, 65536u, 70000u}) {
        std::wstring file = L"[S]\r\n";
        const std::wstring expected = Lines(total, &file);
        ASSERT_EQ(expected.size(), total);
        ProfileFile ini(file + L"[T]\r\nX=1\r\n");
        int reads = 0;
        const std::wstring list = kq::ReadProfileList([&](wchar_t* buffer, DWORD size) {
            ++reads;
            return ::GetPrivateProfileSectionW(L"S", buffer, size, ini.path().c_str());
        });
        EXPECT_EQ(list, expected) << total;
        // The buffer doubles from 1024: at most 8 reads up to 128 K characters.
        EXPECT_LE(reads, 8) << total;
    }
}

TEST(ProfileList, MissingOrEmptySectionIsEmpty) {
    ProfileFile ini(L"[EMPTY]\r\n[S]\r\nA=1\r\n");
    for (const wchar_t* section : {L"EMPTY", L"NONE"}) {
        const std::wstring list = kq::ReadProfileList([&](wchar_t* buffer, DWORD size) {
            return ::GetPrivateProfileSectionW(section, buffer, size, ini.path().c_str());
        });
        EXPECT_TRUE(list.empty()) << section;
    }
}

TEST(ProfileList, ReaderThatNeverFitsIsCutAtTheLargestBuffer) {
    DWORD last = 0;
    const std::wstring list = kq::ReadProfileList([&](wchar_t* buffer, DWORD size) {
        last = size;
        for (DWORD i = 0; i + 2 < size; ++i)
            buffer[i] = L'x';
        return size - 2;
    });
    EXPECT_EQ(last, 1u << 24);
    EXPECT_EQ(list.size(), (1u << 24) - 2);
}

} // namespace
