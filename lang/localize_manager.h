/*
 * Holds the folder, language and fallback that PrepareScreen hands to a CLangResMgr. The setters
 * only store values, which take effect at the next PrepareScreen. Both ids start as kEnglishUs and
 * the folder starts empty, so PrepareScreen fails until a folder is set.
 */
#pragma once
// Holder of the language folder, the current language and its fallback.

#include "kq/localize_manager.h"
#include "lang/lang_res_mgr.h"

#include <string>

class CLocalizeManager final : public ILocalizeManager {
public:
    bool PrepareScreen(const wchar_t* screenName, CLangResMgr& manager) override;
    void SetLanguage(int languageId) override { languageId_ = languageId; }
    int GetLanguage() override { return languageId_; }

    void SetFolder(std::wstring folder) { folder_ = std::move(folder); }
    const std::wstring& Folder() const { return folder_; }
    void SetFallback(int languageId) { fallbackId_ = languageId; }
    int Fallback() const { return fallbackId_; }

private:
    std::wstring folder_;
    int languageId_ = CLangResMgr::kEnglishUs;
    int fallbackId_ = CLangResMgr::kEnglishUs;
};
