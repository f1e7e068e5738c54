// RealTimeCmdEngine.dll: real-time status, initialize and the printer's
// identity texts (slot 6 with 102 gives the product name).

#include "standins/engines/object_engine.h"

using namespace kq;
using namespace kq::engines;

namespace {

// Slot 6 request codes and the identity field each reads.
std::optional<vp::IdentityField> FieldOf(EngineArg code) {
    switch (code) {
    case 101:
        return vp::IdentityField::TypeName;
    case kRealTimeProductName:
        return vp::IdentityField::ProductName;
    case 103:
        return vp::IdentityField::Manufacturer;
    case 104:
        return vp::IdentityField::Firmware;
    case 105:
        return vp::IdentityField::SerialNumber;
    case 106:
        return vp::IdentityField::Language;
    default:
        return std::nullopt;
    }
}

class RealTime final : public EngineObject<IRealTimeCmdEngine> {
public:
    using EngineObject::EngineObject;

    // (n 1..4): the real-time status byte, or a negative code.
    int32_t Slot3(EngineArg n) override {
        return Printer([&] {
            uint8_t b = 0;
            if (n < 1 || n > 4) return kEngineBadArgument;
            int32_t rc = link.RealTimeStatus(static_cast<uint8_t>(n), b);
            return rc == kEngineSuccess ? int32_t{b} : rc;
        });
    }
    // (n, address of a 32-bit value): the status byte into it; 1.
    int32_t Slot4(EngineArg n, EngineArg out) override {
        if (!out) return kEngineBadArgument;
        int32_t rc = Slot3(n);
        return rc >= 0 ? Put(out, rc) : rc;
    }
    // (0): initializes the printer.
    int32_t Slot5(EngineArg) override {
        return Printer([&] { return link.Send(vp::EncodeInitialize()); });
    }
    // (code, buffer, capacity): identity text, 8-bit and terminated; 1.
    int32_t Slot6(EngineArg code, EngineArg buffer, EngineArg capacity) override {
        auto field = FieldOf(code);
        if (!field) return kEngineBadArgument;
        return Slot7(static_cast<EngineArg>(*field), buffer, capacity);
    }
    // (field letter 'A'..'K', buffer, capacity): any identity text; 1.
    int32_t Slot7(EngineArg field, EngineArg buffer, EngineArg capacity) override {
        return Printer([&] {
            if (!buffer || capacity <= 0 || capacity > 0x10000 || field < 'A' || field > 'K')
                return kEngineBadArgument;
            std::string text;
            int32_t rc = link.Identity(static_cast<vp::IdentityField>(field), text);
            if (rc != kEngineSuccess) return rc;
            return CopyText(text, reinterpret_cast<char*>(buffer), static_cast<int32_t>(capacity));
        });
    }
};

} // namespace

KQ_ENGINE_COMMON_EXPORTS((MakeObject<RealTime, IRealTimeCmdEngine>))
