#pragma once
// Collects what the library's threads report through the raw status and
// battery callbacks, for tests that wait for a given report.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "vprinter/vprinter_fixture.h" // kPrinterWaitMs

namespace kq::test {

struct StatusReport {
    int32_t type; // 1, 2, 999, or -1 for the battery procedure
    uint32_t value;
};

class RawStatusSink {
public:
    static void __stdcall Raw(int32_t type, void* data, void* context) {
        auto* self = static_cast<RawStatusSink*>(context);
        uint32_t value = data ? *static_cast<uint32_t*>(data) : 0;
        self->Add({type, type == 999 ? 0u : value});
    }
    static void __stdcall Battery(int32_t status, void* context) {
        static_cast<RawStatusSink*>(context)->Add({-1, static_cast<uint32_t>(status)});
    }

    // Waits until a report satisfies pred; true when one did within timeoutMs.
    bool WaitFor(const std::function<bool(const StatusReport&)>& pred,
                 unsigned timeoutMs = kPrinterWaitMs) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (const auto& r : reports_)
                if (pred(r)) return true;
            return false;
        });
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        reports_.clear();
    }
    std::vector<StatusReport> Reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    void Add(StatusReport r) {
        {
            std::lock_guard lock(mutex_);
            reports_.push_back(r);
        }
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<StatusReport> reports_;
};

} // namespace kq::test
