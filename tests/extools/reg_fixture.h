#pragma once
// Registry fixtures from .reg files (the REGEDIT4 subset the fixtures use:
// [HKEY_LOCAL_MACHINE\...] keys; "name"="text", "name"=dword:HEX and
// "name"=hex(1):BYTES values, the last for texts stored without their
// terminator). Key paths may be moved under a test's own root, so the same
// fixture serves the tests in the shared prefix and the end-to-end tests,
// which load it at the real place in a prefix of their own. The keys a
// fixture made are removed again when the fixture object goes.

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "base/win_handles.h"

namespace kqtest {

// The folder of the test fixtures (tests/data/extools), as a Windows path.
inline std::wstring FixtureFolder() {
    wchar_t source[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"KQ_SOURCE_DIR", source, MAX_PATH) == 0) return {};
    std::wstring path = source;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
    return path + L"\\tests\\data\\extools\\";
}

inline std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RegFixture {
public:
    // Replaces the key path prefix `from` by `to` (both below HKEY_LOCAL_MACHINE).
    void Map(std::wstring from, std::wstring to) {
        maps_.emplace_back(std::move(from), std::move(to));
    }
    // Removes the key (below HKEY_LOCAL_MACHINE) with everything in it at the end.
    void RemoveAtEnd(std::wstring path) { removals_.push_back(std::move(path)); }

    // Loads `file` of the fixture folder; false (with error()) on any failure.
    bool Load(const std::wstring& file) {
        std::istringstream lines(ReadFileBytes(FixtureFolder() + file));
        if (lines.str().empty()) return Fail("cannot read " + kq::WideToUtf8(file));
        kq::RegKey key;
        for (std::string line; std::getline(lines, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (line.empty() || line[0] == ';' || line == "REGEDIT4") continue;
            if (line.front() == '[') {
                if (!OpenKey(line.substr(1, line.size() - 2), key)) return false;
            } else if (!key || !SetValue(key.get(), line)) {
                return Fail("bad line: " + line);
            }
        }
        return true;
    }
    const std::string& error() const { return error_; }

    ~RegFixture() {
        for (const std::wstring& path : removals_)
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    }

private:
    bool Fail(std::string text) {
        error_ = std::move(text);
        return false;
    }
    bool OpenKey(const std::string& name, kq::RegKey& key) {
        const std::string root = "HKEY_LOCAL_MACHINE\\";
        if (name.rfind(root, 0) != 0) return Fail("not below HKLM: " + name);
        std::wstring path = kq::Utf8ToWide(name.substr(root.size()));
        for (const auto& [from, to] : maps_)
            if (path.rfind(from, 0) == 0) {
                path = to + path.substr(from.size());
                break;
            }
        key.reset();
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(),
                              nullptr) != ERROR_SUCCESS)
            return Fail("cannot make " + name);
        return true;
    }
    static std::string Unescape(const std::string& quoted) {
        std::string out;
        for (size_t i = 1; i + 1 < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
            out += quoted[i];
        }
        return out;
    }
    static bool SetValue(HKEY key, const std::string& line) {
        const size_t eq = line.find("\"=");
        if (line.empty() || line[0] != '"' || eq == std::string::npos) return false;
        const std::wstring name = kq::Utf8ToWide(Unescape(line.substr(0, eq + 1)));
        const std::string data = line.substr(eq + 2);
        if (!data.empty() && data[0] == '"') {
            const std::wstring text = kq::Utf8ToWide(Unescape(data));
            return ::RegSetValueExW(
                       key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        }
        if (data.rfind("dword:", 0) == 0) {
            const DWORD value = std::stoul(data.substr(6), nullptr, 16);
            return ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&value),
                                    sizeof(value)) == ERROR_SUCCESS;
        }
        if (data.rfind("hex(1):", 0) == 0) {
            std::vector<BYTE> bytes;
            std::istringstream hex(data.substr(7));
            for (std::string byte; std::getline(hex, byte, ',');)
                bytes.push_back(static_cast<BYTE>(std::stoul(byte, nullptr, 16)));
            return ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, bytes.data(),
                                    static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
        }
        return false;
    }

    std::vector<std::pair<std::wstring, std::wstring>> maps_;
    std::vector<std::wstring> removals_;
    std::string error_;
};

} // namespace kqtest
