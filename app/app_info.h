#pragma once
// AppInfo.ini beside the executable and the folders of the installation.

#include "kq/app_info.h"

#include <string>

namespace kq {

// The base folders under which the work and user folders are made. Empty
// members are asked of the platform (the common and the current user's
// application-data folders); tests give their own.
struct AppFolderBases {
    std::wstring commonAppData;
    std::wstring userAppData;
};

class CAppInfo : public IAppInfo {
public:
    // Application folder from the executable's path.
    CAppInfo();
    // Application folder given (ending in a backslash), for tests and tools.
    explicit CAppInfo(std::wstring appFolder, AppFolderBases bases = {});

    const wchar_t* GetUtilityName() override;
    const wchar_t* GetUtilityVersion() override;
    const wchar_t* GetModelName() override;
    const wchar_t* GetAutoSaveTLGFile() override;
    const wchar_t* GetPath(uint32_t type) override;
    bool GetValue(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                  uint32_t size) override;
    const wchar_t* GetDriverName() override;

    // Work, temporary and user folders, each level made when missing. A
    // failure leaves that folder and the later ones empty; always true.
    bool CreateFolders();

    const std::wstring& InfoFile() const { return infoFile_; }
    // A key of AppInfo.ini, read now (at most 259 characters).
    std::wstring ReadText(const wchar_t* section, const wchar_t* key,
                          const wchar_t* fallback = L"") const;
    // KQUTLFolderName, "KQUTL" when missing or empty.
    std::wstring WorkFolderName() const;

private:
    enum Key { kUtilityName, kUtilityVersion, kModelName, kAutoSave, kDriverName, kKeyCount };
    const wchar_t* Fill(Key key, const wchar_t* section, const wchar_t* name);
    std::wstring CommonBase() const;
    std::wstring UserBase() const;

    std::wstring folders_[4];
    std::wstring infoFile_;
    AppFolderBases bases_;
    wchar_t texts_[kKeyCount][260] = {};
};

// Drive and directory of the running executable, ending in a backslash.
std::wstring ExecutableFolder();

} // namespace kq
