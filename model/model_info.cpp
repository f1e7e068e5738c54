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
    id_ = modelId;
    std::string name;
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
    if (!query.needsDefaultWidth) return GetByPath(query.path, value, option);
    // The width comes from this file's own default.
    if (!parser_.Document().GetSetting(kq::model::kDefaultWidthSetting, scratch, nullptr)) {
        value.clear();
        if (option != nullptr) option->clear();
        return false;
    }
    scratch.insert(0, query.path, 0, query.widthAt);
    scratch.append(query.path, query.widthAt);
    return GetByPath(scratch, value, option);
}

bool CModelInfo::HasMember(const std::string& path) {
    std::string ignored;
    const auto rc = parser_.GetString(path, ignored);
    return rc == kq::json::kOk || rc == kq::json::kWrongType;
}
