#pragma once
// A menu definition file read through the platform's profile functions
// (never cached: every value is read from the file when it is asked for).

#include <string>

#include "views/menu_definition.h"

namespace kq {

class ProfileFile : public IProfileSource {
public:
    explicit ProfileFile(std::wstring path) : path_(std::move(path)) {}
    const std::wstring& Path() const noexcept { return path_; }

    std::vector<std::wstring> SectionNames() const override;
    int32_t GetInt(const std::wstring& section, const wchar_t* key,
                   int32_t fallback) const override;
    std::wstring GetString(const std::wstring& section, const wchar_t* key) const override;

private:
    std::wstring path_;
};

} // namespace kq
