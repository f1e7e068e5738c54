/*
 * Reaches the recording fake's control exports through the module already loaded in this process,
 * resolving each export by name at call time. When the module or an export is missing, the setters
 * do nothing and Log answers "<no fake>", so a test fails on the log instead of crashing.
 */
#pragma once
// Access to the recording KQComm fake loaded into this process.

#include <windows.h>

#include <string>
#include <vector>

#include "kq/kqcomm.h"

namespace kq::test {

class FakeKqc {
public:
    explicit FakeKqc(const wchar_t* module) : module_(::GetModuleHandleW(module)) {}
    bool Loaded() const { return module_ != nullptr; }

    void Reset() { Call<void(__stdcall*)()>("FakeKqc_Reset"); }
    void SetResult(const char* name, KQResult r) {
        Call<void(__stdcall*)(const char*, KQResult)>("FakeKqc_SetResult", name, r);
    }
    // Results of the next calls of one export, before its fixed result.
    void QueueResults(const char* name, const std::vector<KQResult>& results) {
        Call<void(__stdcall*)(const char*, const KQResult*, uint32_t)>(
            "FakeKqc_QueueResults", name, results.data(), static_cast<uint32_t>(results.size()));
    }
    std::string Log() {
        auto fn = Get<uint32_t(__stdcall*)(char*, uint32_t)>("FakeKqc_Log");
        if (!fn) return "<no fake>";
        // The first call, with no buffer, returns the full length. The extra character holds the
        // terminator the fake writes, and the resize below drops it again.
        std::string s(fn(nullptr, 0) + 1, '\0');
        fn(s.data(), static_cast<uint32_t>(s.size()));
        s.resize(s.size() - 1);
        return s;
    }

private:
    template <typename Fn> Fn Get(const char* name) {
        return module_
                   ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module_, name)))
                   : nullptr;
    }
    template <typename Fn, typename... A> void Call(const char* name, A... a) {
        if (auto fn = Get<Fn>(name)) fn(a...);
    }
    HMODULE module_;
};

} // namespace kq::test
