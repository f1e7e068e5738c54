#pragma once
// The test side of the scriptable plug-in: an installation folder of its own
// holding copies of the built modules and their scripts, and the record of
// the calls they received.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kq::test {

struct PluginCall {
    std::string module;
    std::string call;
    std::string args;
    unsigned long thread = 0;
    std::string Text() const {
        return module + ":" + call + (args.empty() ? "" : "(" + args + ")");
    }
};

class ScriptedInstall {
public:
    explicit ScriptedInstall(const std::wstring& tag) {
        namespace fs = std::filesystem;
        wchar_t tmp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, tmp);
        static int counter = 0;
        folder_ = fs::path(tmp) /
                  (L"kq-scripted-" + tag + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                   std::to_wstring(++counter));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~ScriptedInstall() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    ScriptedInstall(const ScriptedInstall&) = delete;
    ScriptedInstall& operator=(const ScriptedInstall&) = delete;

    std::filesystem::path Folder() const { return folder_; }
    // The folder with its final backslash, as the application folder is held.
    std::wstring Slash() const { return folder_.wstring() + L"\\"; }

    // Copies the built module `built` (a name in the build's bin folder) in
    // as `as` (default: the same name), with its script.
    void AddPlugin(const std::wstring& built, const std::string& script = "",
                   const std::wstring& as = L"") {
        namespace fs = std::filesystem;
        const std::wstring name = as.empty() ? built : as;
        fs::copy_file(BinFolder() / (built + L".dll"), folder_ / (name + L".dll"),
                      fs::copy_options::overwrite_existing);
        WriteScript(name, script);
    }
    void WriteScript(const std::wstring& module, const std::string& script) const {
        std::ofstream(folder_ / (module + L".ini"), std::ios::binary) << "[plugin]\r\n" << script;
    }
    // A profile file (menu definition, ...) in the folder, as written.
    void WriteFile(const std::wstring& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    // The language files of the build's installation.
    void AddLanguages() const {
        namespace fs = std::filesystem;
        fs::copy(DistFolder() / L"LANG", folder_ / L"LANG", fs::copy_options::recursive);
    }

    std::vector<PluginCall> Calls() const {
        std::vector<PluginCall> calls;
        std::ifstream in(folder_ / L"calls.log", std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            PluginCall c;
            std::string thread;
            std::getline(fields, c.module, '\t');
            std::getline(fields, c.call, '\t');
            std::getline(fields, c.args, '\t');
            std::getline(fields, thread, '\t');
            c.thread = std::stoul(thread.empty() ? "0" : thread);
            calls.push_back(c);
        }
        return calls;
    }
    // The calls as "module:call(args)", leaving out the ones named in `skip`.
    std::vector<std::string> Trail(const std::vector<std::string>& skip = {}) const {
        std::vector<std::string> out;
        for (const auto& c : Calls())
            if (std::find(skip.begin(), skip.end(), c.call) == skip.end()) out.push_back(c.Text());
        return out;
    }
    void ClearCalls() const {
        std::error_code ec;
        std::filesystem::remove(folder_ / L"calls.log", ec);
    }

    static std::filesystem::path BinFolder() {
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        return std::filesystem::path(path).parent_path();
    }
    static std::filesystem::path DistFolder() {
        return std::filesystem::path(_wgetenv(L"KQ_BUILD_DIR")) / L"dist";
    }

private:
    std::filesystem::path folder_;
};

} // namespace kq::test
