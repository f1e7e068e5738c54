// PeripheralEquipmentEngine.dll: the cash drawer pulse (1B 70 pin on off,
// sent as print data) and settings of connected equipment kept by the engine.

#include "standins/engines/object_engine.h"

using namespace kq;
using namespace kq::engines;

namespace {

class Peripheral final : public EngineObject<IPeripheralEquipmentEngine> {
public:
    using EngineObject::EngineObject;

    int32_t Slot3(EngineArg id, EngineArg value) override { // setting id >= 0
        return Run([&] {
            if (id < 0) return kEngineBadArgument;
            params.Set(id, value);
            return kEngineSuccess;
        });
    }
    int32_t Slot4(EngineArg id) override { // setting value (0 when unset)
        return Run([&] { return static_cast<int32_t>(params.Get(id)); });
    }
    int32_t Slot5(EngineArg pin) override {
        return Pulse(pin, 100, 100, 1);
    } // drawer pin 0/1, 100 ms
    // (pin, on ms, off ms, repeat 1..5, 0, 0): drawer pulses with that timing.
    int32_t Slot6(EngineArg pin, EngineArg on, EngineArg off, EngineArg repeat, EngineArg,
                  EngineArg) override {
        return Pulse(pin, on, off, repeat);
    }

private:
    int32_t Pulse(EngineArg pin, EngineArg onMs, EngineArg offMs, EngineArg repeat) {
        return Printer([&] {
            if ((pin != 0 && pin != 1) || onMs < 2 || onMs > 510 || offMs < 2 || offMs > 510 ||
                repeat < 1 || repeat > 5)
                return kEngineBadArgument;
            vp::Bytes bytes;
            for (EngineArg i = 0; i < repeat; ++i)
                bytes.insert(bytes.end(),
                             {0x1B, 0x70, static_cast<uint8_t>(pin), static_cast<uint8_t>(onMs / 2),
                              static_cast<uint8_t>(offMs / 2)});
            return link.Send(bytes);
        });
    }
};

} // namespace

KQ_ENGINE_COMMON_EXPORTS((MakeObject<Peripheral, IPeripheralEquipmentEngine>))
