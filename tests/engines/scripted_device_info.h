#pragma once
// A device information engine whose Load answers from a script (the last
// answer repeats) and notes when, on the given clock, it was asked and with
// which load option.

#include <vector>

#include "base/clock.h"
#include "engines/flat_managers.h"

namespace kq::test {

class ScriptedEngine : public CDeviceInfoManager {
public:
    ScriptedEngine(Clock& clock, std::vector<int32_t> script)
        : clock_(clock), script_(std::move(script)) {}
    std::vector<uint64_t> loadTimes;
    std::vector<int> modes; // the load option at each Load; -1 when none was set
    bool loaded = false;

    int32_t Load() override {
        const size_t n = loadTimes.size();
        loadTimes.push_back(clock_.NowMs());
        modes.push_back(mode_);
        mode_ = -1;
        const int32_t r = script_[n < script_.size() ? n : script_.size() - 1];
        if (r == 1) loaded = true;
        return r;
    }
    bool IsLoad() override { return loaded; }
    void SetLoadMode(uint8_t mode) override { mode_ = mode; }

private:
    Clock& clock_;
    std::vector<int32_t> script_;
    int mode_ = -1;
};

} // namespace kq::test
