#pragma once
// CModelInfo: one loaded model file, ModelInfo_<id>.json. A setting is a JSON
// object with a string member "val" and an optional string member "opt".
//
// Virtual operations in this order (slot 0 is the destructor).

#include <cstdint>
#include <string>

#include "model/json_parser.h"
#include "model/model_codec.h"

class CModelInfo {
public:
    CModelInfo() = default;
    CModelInfo(const CModelInfo&) = delete;
    CModelInfo& operator=(const CModelInfo&) = delete;

    virtual ~CModelInfo() = default;
    // folder ends with a path separator; the id is UTF-8.
    virtual bool Load(const std::wstring& folder, const std::string& modelId);
    // Outputs are cleared first; a missing "opt" leaves the option empty.
    virtual bool GetByPath(const std::string& path, std::string& value, std::string* option);
    virtual bool GetByCode(std::uint32_t code, std::string& value, std::string* option);

    // GetByCode with the code's path already built; scratch holds the path
    // with this file's default width.
    bool GetByQuery(const kq::model::QueryPath& query, std::string& scratch, std::string& value,
                    std::string* option);
    // A member exists at path, whatever its type.
    bool HasMember(const std::string& path);
    const std::string& Id() const { return id_; }
    // Empty when the model has no base model.
    const std::string& BaseId() const { return baseId_; }

    static std::wstring FileName(const std::wstring& folder, const std::string& modelId);

private:
    std::string id_;
    std::string baseId_;
    CJSONParser parser_;
};
