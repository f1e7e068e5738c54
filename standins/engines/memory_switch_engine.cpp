// MemorySwitchEngine.dll: the printer's memory switches (8 bits each), read
// at any time and written in setting mode.

#include "standins/engines/flat_engine.h"

using namespace kq;
using namespace kq::engines;

KQ_ENGINE_COMMON_EXPORTS(MakeFlat)

KQ_ENGINE_EXPORT int32_t __stdcall ModeIn(EngineHandle h) {
    return ModeInOf(h);
}
KQ_ENGINE_EXPORT int32_t __stdcall ModeOut(EngineHandle h) {
    return ModeOutOf(h);
}

// (switch, value byte): 1, -6003 outside setting mode or for an unknown switch.
KQ_ENGINE_EXPORT int32_t __stdcall Set(EngineHandle h, EngineArg sw, EngineArg value) {
    return WithFlat(h, [&](FlatInstance& p) {
        if (sw < 0 || sw > 255 || value < 0 || value > 255) return kEngineBadArgument;
        return p.link.WriteSwitch(static_cast<uint8_t>(sw), static_cast<uint8_t>(value));
    });
}

// (switch, address of a 32-bit value): 1, 0 for a switch the printer lacks.
KQ_ENGINE_EXPORT int32_t __stdcall Get(EngineHandle h, EngineArg sw, EngineArg out) {
    return WithFlat(h, [&](FlatInstance& p) {
        if (sw < 0 || sw > 255 || !out) return kEngineBadArgument;
        uint8_t value = 0;
        int32_t rc = p.link.ReadSwitch(static_cast<uint8_t>(sw), value);
        if (rc == kEngineSuccess) Put(out, value);
        return rc;
    });
}

// (switch, value, buffer, capacity, address of the byte count): the bytes
// that write the switch, without sending them.
KQ_ENGINE_EXPORT int32_t __stdcall GetCommand(EngineHandle h, EngineArg sw, EngineArg value,
                                              EngineArg buffer, EngineArg capacity,
                                              EngineArg length) {
    return WithFlat(h, [&](FlatInstance&) {
        if (sw < 0 || sw > 255 || value < 0 || value > 255) return kEngineBadArgument;
        return PutCommand(
            vp::EncodeWriteMemorySwitch(static_cast<uint8_t>(sw), static_cast<uint8_t>(value)),
            buffer, capacity, length);
    });
}
