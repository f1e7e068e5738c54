#pragma once
// The jobs of KQUBackupRestore.dll's backup manager (kq/backup.h): the export
// of every data block into a backup file, and the restore of such a file into
// a plug-in data manager. The file's bytes are the pure codec's
// (backup_file.h); here they meet the shell's record, engines and files.

#include <map>
#include <string>

#include "kq/backup.h"
#include "standins/backup/backup_file.h"

namespace kq {
class IPluginDataMgr;
struct AppData;
} // namespace kq

namespace kq::backup {

class JobPart final : public IBakJobPart {
public:
    int32_t Index() override { return 0; }
    int32_t SetParam(int32_t key, intptr_t value) override;
    HWND Window() const { return window_; }

private:
    HWND window_ = nullptr;
};

// What both jobs share: parameters, texts, the error text, the part.
class JobBase : public IBakJob {
public:
    explicit JobBase(int32_t kind) : kind_(kind) {}
    virtual ~JobBase() = default;

    int32_t Kind() override { return kind_; }
    IBakJobPart* Part(int32_t index) override { return index == 0 ? &part_ : nullptr; }
    int32_t SetParam(int32_t key, intptr_t value) override;
    int32_t GetParam(int32_t key, intptr_t* value) override;
    int32_t GetText(int32_t key, wchar_t* buffer, int32_t capacity) override;
    int32_t BlockCount() override { return blockCount_; }
    int32_t ErrorText(wchar_t* buffer, int32_t capacity) override;

protected:
    // The keys this job takes; texts are copied when they are set.
    virtual bool Takes(int32_t key) const = 0;
    int32_t Fail(int32_t code, const std::wstring& why);
    bool Has(int32_t key) const { return params_.count(key) != 0; }
    intptr_t Param(int32_t key) const;
    std::wstring Text(int32_t key) const;
    // The texts GetText gives back, from the file's content.
    void KeepTexts(const Content& content);

    JobPart part_;
    int32_t blockCount_ = 0;
    bool prepared_ = false;

private:
    int32_t kind_;
    std::map<int32_t, intptr_t> params_;
    std::map<int32_t, std::wstring> strings_; // copies of the text parameters
    std::map<int32_t, std::wstring> texts_;   // GetText
    std::wstring error_;
};

class ExportJob final : public JobBase {
public:
    ExportJob() : JobBase(kBackupJobExport) {}
    int32_t Prepare() override;
    int32_t Run(const wchar_t* path) override;

protected:
    bool Takes(int32_t key) const override;

private:
    AppData* FindRecord();
    int32_t ReadBlocks(IPluginDataMgr& data);
    Content content_;
};

class RestoreJob final : public JobBase {
public:
    RestoreJob() : JobBase(kBackupJobRestore) {}
    int32_t Prepare() override;
    int32_t Run(const wchar_t* path) override;

protected:
    bool Takes(int32_t key) const override { return key == kBackupDataManager; }

private:
    int32_t WriteBlocks(IPluginDataMgr& data, const Content& content);
};

} // namespace kq::backup
