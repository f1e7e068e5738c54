// PrinterStatusEngine.dll: the printer's real-time and extended status.

#include <cstring>

#include "standins/engines/object_engine.h"

using namespace kq;
using namespace kq::engines;

namespace {

class Status final : public EngineObject<IPrinterStatusEngine> {
public:
    using EngineObject::EngineObject;

    // (n 1..4, address of a 32-bit value): the real-time status byte; 1.
    int32_t Slot3(EngineArg n, EngineArg out) override {
        return Printer([&] {
            if (n < 1 || n > 4 || !out) return kEngineBadArgument;
            uint8_t b = 0;
            int32_t rc = link.RealTimeStatus(static_cast<uint8_t>(n), b);
            return rc == kEngineSuccess ? Put(out, b) : rc;
        });
    }
    // (4, address of 6 bytes): the extended status flags of reply offsets 2..7; 1.
    int32_t Slot4(EngineArg kind, EngineArg out) override {
        return Printer([&] {
            if (kind != 4 || !out) return kEngineBadArgument;
            vp::ExtendedStatus e;
            int32_t rc = link.Extended(e);
            if (rc == kEngineSuccess)
                std::memcpy(reinterpret_cast<void*>(out), e.flags.data(), e.flags.size());
            return rc;
        });
    }
};

} // namespace

KQ_ENGINE_COMMON_EXPORTS((MakeObject<Status, IPrinterStatusEngine>))
