/*
 * Gives each test a new, uniquely named folder under the temporary folder and deletes it, with
 * everything inside, when the object is destroyed. Write creates or overwrites a file in the
 * folder with the given bytes. WriteModel names the file ModelInfo_<id>.json, the pattern the
 * model store looks for. Copying is deleted, so only one object ever removes the folder.
 */
#pragma once
// A fresh folder under the temporary folder for one test, removed with
// everything in it afterwards.

#include <windows.h>

#include <string>
#include <string_view>

#include "base/win_handles.h"

namespace kq::test {

class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, base);
        // Shared by all instances in the process; together with the process id it keeps concurrent
        // and successive folders apart.
        static unsigned counter = 0;
        // Retries with the next number whenever creation fails, for example because a folder with
        // that name is left over.
        for (;;) {
            path_ = std::wstring(base) + L"kq_model_" + std::to_wstring(::GetCurrentProcessId()) +
                    L"_" + std::to_wstring(++counter) + L"\\";
            if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
        }
    }
    ~TempFolder() { RemoveTree(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Ends with a backslash.
    const std::wstring& Path() const { return path_; }

    void Write(const std::wstring& name, std::string_view bytes) const {
        // CREATE_ALWAYS replaces an existing file, so writing the same name twice keeps only the
        // last bytes. If the file cannot be opened, nothing is written.
        FileHandle file(::CreateFileW((path_ + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        DWORD written = 0;
        ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }

    void WriteModel(const std::string& id, std::string_view json) const {
        // Widens each byte of the id on its own, so it suits only ASCII ids; non-ASCII names go
        // through Write with a wide name.
        Write(L"ModelInfo_" + std::wstring(id.begin(), id.end()) + L".json", json);
    }

private:
    static void RemoveTree(const std::wstring& dir) {
        WIN32_FIND_DATAW entry{};
        FindHandle find(::FindFirstFileW((dir + L"*").c_str(), &entry));
        if (find) {
            do {
                const std::wstring name = entry.cFileName;
                // Skipping these entries keeps the walk from recursing into the folder itself or
                // its parent.
                if (name == L"." || name == L"..") continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(dir + name + L"\\");
                else
                    ::DeleteFileW((dir + name).c_str());
            } while (::FindNextFileW(find.get(), &entry));
        }
        // The search handle is closed before the folder it was listing is removed.
        find.reset();
        ::RemoveDirectoryW(dir.c_str());
    }

    std::wstring path_;
};

} // namespace kq::test
