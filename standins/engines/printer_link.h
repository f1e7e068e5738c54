#pragma once
// The engines' way to the printer: one request at a time over the
// communication interface, replies framed by the virtual printer's codec.
// Every failure becomes one of the engine result codes (kq/engine_ops.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kq/engine_ops.h"
#include "kq/kqcomm.h"
#include "vprinter/protocol.h"

namespace kq::engines {

namespace vp = kq::vprinter;

inline constexpr uint32_t kAnswerMs = 1500; // an answer to one request
inline constexpr uint32_t kProbeMs = 1000;  // the real-time probe after a silent request

class PrinterLink {
public:
    explicit PrinterLink(IKQCommEx* comm) : comm_(comm) {}

    bool offline() const { return comm_ == nullptr; }
    // A zero-byte write: true while the port is open and the link up. Puts
    // nothing on the wire, so it may run beside other users of the port.
    bool Alive();

    // Sends bytes that get no answer (print data, initialize).
    int32_t Send(const vp::Bytes& bytes);
    // Sends a request and waits for the first reply that `match` accepts.
    // Silence is told apart: -6001 when the printer still answers a real-time
    // request (busy), -6002 when it does not answer at all.
    int32_t Ask(const vp::Bytes& request, const std::function<bool(const vp::Reply&)>& match,
                vp::Reply& out, uint32_t timeoutMs = kAnswerMs);

    int32_t RealTimeStatus(uint8_t n, uint8_t& out);
    int32_t Extended(vp::ExtendedStatus& out);
    int32_t Identity(vp::IdentityField field, std::string& out);

    // Setting mode; the engine remembers whether it entered it itself.
    int32_t Enter();
    int32_t Leave();
    bool inSettingMode() const { return inSetting_; }
    int32_t ReadSwitch(uint8_t sw, uint8_t& value);
    int32_t WriteSwitch(uint8_t sw, uint8_t value);
    int32_t ReadCustomize(uint16_t id, uint32_t& value);
    int32_t WriteCustomize(uint16_t id, uint32_t value);

private:
    int32_t Await(const std::function<bool(const vp::Reply&)>& match, vp::Reply& out,
                  uint32_t timeoutMs, bool& silent);
    int32_t Ack(vp::SettingFn fn, const vp::Bytes& request);

    IKQCommEx* comm_;
    bool inSetting_ = false;
};

// Copies a text with its terminating zero: 1, or -3 when it does not fit.
int32_t CopyText(const std::string& text, char* buffer, int32_t capacity);

// Runs an export's body; no exception leaves the library.
template <class F> int32_t Guard(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return kEngineFailure;
    }
}

} // namespace kq::engines
