#pragma once
// Shared pieces of the dialog tests: an installation folder of this test,
// a recording message service, a scripted device-information engine, and a
// thread timer that drives a modal dialog once it is up.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "fw/gui_util.h"
#include "installed_folder.h"
#include "tests/app/recording_sink.h"
#include "app/message_box.h"
#include "kq/engine_managers.h"

namespace kq::test {

// Load answers from a script (the last one repeats); a hook may do real work.
class ScriptedDeviceInfo : public IDeviceInfoManager {
public:
    std::vector<int32_t> script{1};
    std::function<int32_t()> onLoad; // replaces the script when set
    std::atomic<int> loads{0};
    std::atomic<int> parserCalls{0};
    bool loaded = false;
    uint8_t loadMode = 0xFF;

    int32_t RegisterCallback(A, A) override { return 0; }
    int32_t UnregisterCallback() override { return 0; }
    int32_t GetJOSNParser(A, A) override {
        ++parserCalls;
        return 0;
    }
    int32_t Load() override {
        int n = loads++;
        int32_t r = onLoad ? onLoad() : script[std::min<std::size_t>(n, script.size() - 1)];
        if (r == 1) loaded = true;
        return r;
    }
    void Unload() override { loaded = false; }
    bool IsLoad() override { return loaded; }
    int32_t GetCommand(A, A, A, A, A, A) override { return 0; }
    int32_t ModeIn() override { return 0; }
    int32_t ModeOut() override { return 0; }
    int32_t SetDeviceInfo(A) override { return 0; }
    int32_t GetValueLength(const char*, int32_t*) override { return -5002; }
    int32_t GetValueInt(const char*, int32_t*) override { return -5002; }
    int32_t GetValue(const char*, char*, int32_t) override { return -5002; }
    int32_t SetBlockData(const char*, const char*, A, A, A) override { return -5002; }
    int32_t GetBlockData(const char*, char*, A, A, A) override { return -5002; }
    int32_t DeleteBlockData(const char*, const char*) override { return -5002; }
    int32_t GetBlockDataInfo(A) override { return -5002; }
    void SetLoadMode(uint8_t mode) override { loadMode = mode; }
    int32_t SetValue(const char*, const char*, A) override { return -5002; }
};

using kqtest::WhenReady;

inline std::wstring BinFolder() {
    wchar_t exe[MAX_PATH];
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring p = exe;
    return p.substr(0, p.find_last_of(L'\\') + 1);
}

inline std::wstring ReadLangId(const std::wstring& settingIni) {
    wchar_t buf[64] = {};
    ::GetPrivateProfileStringW(L"LANGUAGE", L"LANGID", L"(none)", buf, 64, settingIni.c_str());
    return buf;
}

} // namespace kq::test
