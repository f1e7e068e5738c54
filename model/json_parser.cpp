/*
 * Loads a model file from disk into a JsonDocument and forwards each path operation to it
 * unchanged, so the results are JsonDocument's result codes.
 */
#include "model/json_parser.h"

#include <windows.h>

#include "base/win_handles.h"

namespace {
// Model files are a few kilobytes; anything far larger is not one.
constexpr LONGLONG kMaxFileSize = 16 * 1024 * 1024;
} // namespace

bool CJSONParser::LoadFile(const std::wstring& fileName) {
    if (fileName.empty()) return false;
    kq::FileHandle file(::CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    // Empty files and files over 16 MiB are refused before any buffer is allocated; the limit also
    // keeps the size within the DWORD cast below.
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart == 0 || size.QuadPart > kMaxFileSize)
        return false;
    std::vector<char> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // The whole file is read in one call, and a short read counts as failure rather than parsing a
    // truncated object.
    if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size())
        return false;
    // The handle is closed before parsing, since only the bytes are needed from here on.
    file.reset();
    // A parse failure leaves the previously loaded document in place.
    return Parse(bytes) == kq::json::kOk;
}

std::int32_t CJSONParser::Parse(const std::vector<char>& bytes) {
    return doc_.Parse(std::string_view(bytes.data(), bytes.size()));
}

std::int32_t CJSONParser::Serialize(std::vector<char>& out) {
    return doc_.Serialize(out);
}

std::int32_t CJSONParser::GetString(const std::string& path, std::string& out) {
    return doc_.GetString(path, out);
}

std::int32_t CJSONParser::GetArraySize(const std::string& path, std::int32_t& count) {
    return doc_.GetArraySize(path, count);
}

std::int32_t CJSONParser::GetArrayItemString(const std::string& arrayPath, std::uint32_t index,
                                             const std::string& itemPath, std::string& out) {
    return doc_.GetArrayItemString(arrayPath, index, itemPath, out);
}

std::int32_t CJSONParser::SetString(const std::string& path, const std::string& value) {
    return doc_.SetString(path, value);
}

std::int32_t CJSONParser::SetStringCreate(const std::string& path, const std::string& value) {
    return doc_.SetStringCreate(path, value);
}

std::int32_t CJSONParser::Remove(const std::string& path) {
    return doc_.Remove(path);
}
