#pragma once
// CJSONParser: one model file in memory. The path operations are those of
// JsonDocument; this class adds loading from a file.
//
// Virtual operations in this order (slot 0 is the destructor).

#include <cstdint>
#include <string>
#include <vector>

#include "model/json_document.h"

class CJSONParser {
public:
    CJSONParser() = default;
    CJSONParser(const CJSONParser&) = delete;
    CJSONParser& operator=(const CJSONParser&) = delete;

    virtual ~CJSONParser() = default;
    virtual bool LoadFile(const std::wstring& fileName);
    virtual std::int32_t Parse(const std::vector<char>& bytes);
    virtual std::int32_t Serialize(std::vector<char>& out);
    virtual std::int32_t GetString(const std::string& path, std::string& out);
    virtual std::int32_t GetArraySize(const std::string& path, std::int32_t& count);
    virtual std::int32_t GetArrayItemString(const std::string& arrayPath, std::uint32_t index,
                                            const std::string& itemPath, std::string& out);
    virtual std::int32_t SetString(const std::string& path, const std::string& value);
    virtual std::int32_t SetStringCreate(const std::string& path, const std::string& value);
    virtual std::int32_t Remove(const std::string& path);

    const kq::json::JsonDocument& Document() const { return doc_; }

private:
    kq::json::JsonDocument doc_;
};
