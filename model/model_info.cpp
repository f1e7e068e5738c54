/*
 * Holds one parsed model file. Settings are read by member path directly from the document, and
 * code queries are answered from an index built by IndexSettings. Load must succeed and
 * IndexSettings must run before GetByCode or GetByQuery can find anything, since FindSetting looks
 * only in that index.
 */
#include "model/model_info.h"

#include "base/text.h"
#include "model/model_codec.h"

std::wstring CModelInfo::FileName(const std::wstring& folder, const std::string& modelId) {
    return folder + L"ModelInfo_" + kq::Utf8ToWide(modelId) + L".json";
}

bool CModelInfo::Load(const std::wstring& folder, const std::string& modelId) {
    // Ids come from settings files, port records and other model files: one
    // that could name a file outside the folder is refused.
    if (!kq::model::IsSafeModelId(modelId)) return false;
    if (!parser_.LoadFile(FileName(folder, modelId))) return false;
    // State is reset only after the file has parsed, so a failed load leaves the earlier id and
    // index in place.
    settings_.clear();
    indexed_ = false;
    id_ = modelId;
    std::string name;
    // The base id is the "opt" member of the ModelName setting; GetSetting clears it when the
    // setting or its option is missing.
    GetByPath("ModelName", name, &baseId_);
    return true;
}

bool CModelInfo::GetByPath(const std::string& path, std::string& value, std::string* option) {
    return parser_.Document().GetSetting(path, value, option);
}

bool CModelInfo::GetByCode(std::uint32_t code, std::string& value, std::string* option) {
    value.clear();
    if (option != nullptr) option->clear();
    kq::model::QueryPath query;
    if (!kq::model::BuildQueryPath(code, query)) return false;
    std::string scratch;
    return GetByQuery(query, scratch, value, option);
}

bool CModelInfo::GetByQuery(const kq::model::QueryPath& query, std::string& scratch,
                            std::string& value, std::string* option) {
    if (!query.needsDefaultWidth) return FindSetting(query.path(), value, option);
    // The width comes from this file's own default.
    if (!FindSetting(kq::model::kDefaultWidthSetting, scratch, nullptr)) {
        value.clear();
        if (option != nullptr) option->clear();
        return false;
    }
    const std::string_view path = query.path();
    // Splices this file's default width into the path: with widthAt 11 and default "W",
    // "PaperWidth//Standard/PrintableArea" becomes "PaperWidth/W/Standard/PrintableArea".
    scratch.insert(0, path.substr(0, query.widthAt));
    scratch.append(path.substr(query.widthAt));
    return FindSetting(scratch, value, option);
}

void CModelInfo::IndexSettings() {
    settings_.clear();
    indexed_ = true;
    const auto& doc = parser_.Document();
    Setting s;
    for (std::string& path : doc.ObjectPaths()) {
        // Only object paths whose "val" is a string become entries. The same Setting is reused for
        // each path, and each entry stores a copy of it.
        if (doc.GetSetting(path, s.value, &s.option)) settings_.emplace(std::move(path), s);
    }
}

bool CModelInfo::FindSetting(std::string_view path, std::string& value, std::string* option) const {
    const auto it = settings_.find(path);
    if (it == settings_.end()) {
        value.clear();
        if (option != nullptr) option->clear();
        return false;
    }
    value = it->second.value;
    if (option != nullptr) *option = it->second.option;
    return true;
}

bool CModelInfo::HasMember(const std::string& path) {
    std::string ignored;
    const auto rc = parser_.GetString(path, ignored);
    return rc == kq::json::kOk || rc == kq::json::kWrongType;
}
