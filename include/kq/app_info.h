#pragma once
// The application information (service type 5 of IRequestApp): the keys of
// AppInfo.ini and the folders of the installation.
//
// Slot order is a binary contract: destructor (two entries under GCC), then
// the operations in the order declared.
//
// The text operations read the file anew at every call (it is never cached)
// and return a text of at most 259 characters owned by the object; it stays
// valid until the next call of the same operation on the same object.

#include <cstdint>

namespace kq {

// Folders of GetPath.
enum : uint32_t {
    kPathApplication = 0, // the executable's folder, ending in a backslash
    kPathWork = 1,        // <common application data>\ZYMET\<work folder name>
    kPathTemporary = 2,   // <work folder>\TMP
    kPathUser = 3,        // <user application data>\ZYMET\<work folder name>
};

class IAppInfo {
public:
    virtual ~IAppInfo() = default;                   // 0
    virtual const wchar_t* GetUtilityName() = 0;     // 1: common/UtilityName
    virtual const wchar_t* GetUtilityVersion() = 0;  // 2: common/UtilityVersion
    virtual const wchar_t* GetModelName() = 0;       // 3: common/ModelName
    virtual const wchar_t* GetAutoSaveTLGFile() = 0; // 4: common/AutoSaveTLGFile
    // The folder's text (empty until the folders are made); null for any other type.
    virtual const wchar_t* GetPath(uint32_t type) = 0; // 5
    // Any key of AppInfo.ini. False when an argument is null or size is 0;
    // otherwise the buffer (size characters) receives the text, empty when
    // the key is missing, and the result is true.
    virtual bool GetValue(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                          uint32_t size) = 0;   // 6
    virtual const wchar_t* GetDriverName() = 0; // 7: Driver/Name
};

} // namespace kq
