#pragma once
// Window-free steps of the simple-AP setup: the series of checks after a
// connection request (eleven, 500 ms apart, on the caller's clock) and the
// instruction text assembled from its twelve lines.

#include <cstdint>
#include <string>
#include <string_view>

namespace kq::wlan {

// After each connection request the setup checks up to kChecks times,
// kIntervalMs apart (the first check one interval after the request),
// whether the computer is on the chosen network. The caller's timer asks
// Due(now) and reports each check with Record; nothing here waits.
class JoinChecks {
public:
    static constexpr int kChecks = 11;
    static constexpr uint64_t kIntervalMs = 500;

    enum class Outcome { Joined, Again, Exhausted };

    void Start(uint64_t nowMs) {
        running_ = true;
        checks_ = 0;
        next_ = nowMs + kIntervalMs;
    }
    void Stop() { running_ = false; }
    bool Running() const { return running_; }
    bool Due(uint64_t nowMs) const { return running_ && nowMs >= next_; }
    int Checks() const { return checks_; }

    // One check made at nowMs; ends the series when joined or after the last check.
    Outcome Record(bool joined, uint64_t nowMs) {
        ++checks_;
        if (joined || checks_ >= kChecks) {
            running_ = false;
            return joined ? Outcome::Joined : Outcome::Exhausted;
        }
        next_ = nowMs + kIntervalMs;
        return Outcome::Again;
    }

private:
    bool running_ = false;
    int checks_ = 0;
    uint64_t next_ = 0;
};

// The instructions from the twelve hidden lines T1..T12 and a lead-in.
// indented (models with "Support/FW12"): the lead-in and a blank line only
// when it is not empty; a space before each line but T1, T6 and T10; two
// more line breaks after T5 and T9. Otherwise: the lead-in and a blank line
// always; " => " before T4 and T9; two more line breaks after T4 and T9.
std::wstring AssembleInstructions(const std::wstring (&lines)[12], std::wstring_view leadIn,
                                  bool indented);

} // namespace kq::wlan
