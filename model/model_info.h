#pragma once
// CModelInfo: one loaded model file, ModelInfo_<id>.json. A setting is a JSON
// object with a string member "val" and an optional string member "opt".
//
// Virtual operations in this order (slot 0 is the destructor).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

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

    // Notes every setting of the file (about as long as the parse again), so that every later
    // code query is one look-up instead of a walk; for the files of the model in use. Call
    // after Load, before queries come from other threads; the answers stay the same.
    void IndexSettings();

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
    struct Setting {
        std::string value;
        std::string option;
    };
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const noexcept {
            return std::hash<std::string_view>{}(path);
        }
    };
    // The document's GetSetting answer for every path that has one, taken by IndexSettings (the
    // file never changes after it was loaded); the walk itself before that.
    bool FindSetting(std::string_view path, std::string& value, std::string* option) const;

    std::string id_;
    std::string baseId_;
    CJSONParser parser_;
    std::unordered_map<std::string, Setting, PathHash, std::equal_to<>> settings_;
    bool indexed_ = false;
};
