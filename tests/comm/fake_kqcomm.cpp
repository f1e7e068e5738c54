// A recording KQComm.dll for call-order tests: every export appends
// "NAME(args)" to a log (pointers as "null" or "p") and returns the result
// scripted for it: the next of its queued results while there are any, else
// its fixed result (0 unless set). Built without the optional exports when
// KQCOMM_FAKE_NO_OPTIONAL is defined.

#include <windows.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "kq/kqcomm_exports.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

std::mutex g_mutex;
std::string g_log;
std::map<std::string, kq::KQResult> g_results;
std::map<std::string, std::deque<kq::KQResult>> g_queued;

template <typename T> std::string Arg(T v) {
    if constexpr (std::is_pointer_v<T>)
        return v ? "p" : "null";
    else
        return std::to_string(static_cast<long long>(v));
}

template <typename... A> kq::KQResult Record(const char* name, A... args) {
    std::string text = name;
    text += '(';
    bool first = true;
    ((text += (first ? "" : ","), text += Arg(args), first = false), ...);
    text += ')';
    std::lock_guard lock(g_mutex);
    if (!g_log.empty()) g_log += ' ';
    g_log += text;
    auto queued = g_queued.find(name);
    if (queued != g_queued.end() && !queued->second.empty()) {
        kq::KQResult r = queued->second.front();
        queued->second.pop_front();
        return r;
    }
    auto it = g_results.find(name);
    return it == g_results.end() ? kq::kKqcOk : it->second;
}

} // namespace

extern "C" {

// The lambda takes the export's own argument list, whatever its length.
#define FAKE_EXPORT(name, params, args)                                                            \
    __declspec(dllexport) kq::KQResult __stdcall name params {                                     \
        return [](auto... a) { return Record(#name, a...); } args;                                 \
    }
KQ_KQCOMM_REQUIRED_EXPORTS(FAKE_EXPORT)
#ifndef KQCOMM_FAKE_NO_OPTIONAL
KQ_KQCOMM_OPTIONAL_EXPORTS(FAKE_EXPORT)
#endif
#undef FAKE_EXPORT

__declspec(dllexport) void __stdcall FakeKqc_Reset() {
    std::lock_guard lock(g_mutex);
    g_log.clear();
    g_results.clear();
    g_queued.clear();
}

__declspec(dllexport) void __stdcall FakeKqc_SetResult(const char* name, kq::KQResult result) {
    std::lock_guard lock(g_mutex);
    g_results[name] = result;
}

// Results for the next calls of one export, in order, before its fixed result.
__declspec(dllexport) void __stdcall FakeKqc_QueueResults(const char* name,
                                                          const kq::KQResult* results,
                                                          uint32_t count) {
    std::lock_guard lock(g_mutex);
    auto& queue = g_queued[name];
    queue.insert(queue.end(), results, results + count);
}

// Copies the log (terminated, cut to capacity); returns its full length.
__declspec(dllexport) uint32_t __stdcall FakeKqc_Log(char* buffer, uint32_t capacity) {
    std::lock_guard lock(g_mutex);
    if (buffer && capacity) {
        size_t n = std::min<size_t>(g_log.size(), capacity - 1);
        g_log.copy(buffer, n);
        buffer[n] = 0;
    }
    return static_cast<uint32_t>(g_log.size());
}

} // extern "C"
