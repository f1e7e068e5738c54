// DMEngine.dll: initialize, status, setting mode, one memory switch write,
// command bytes and a test print.

#include "standins/engines/flat_engine.h"

using namespace kq;
using namespace kq::engines;

KQ_ENGINE_COMMON_EXPORTS(MakeFlat)

// Initializes the printer (1B 40).
KQ_ENGINE_EXPORT int32_t __stdcall InitializeDM(EngineHandle h) {
    return WithFlat(h, [](FlatInstance& p) { return p.link.Send(vp::EncodeInitialize()); });
}

// a: address of a 32-bit value that receives the real-time status byte (n = 1).
KQ_ENGINE_EXPORT int32_t __stdcall GetStatus(EngineHandle h, EngineArg a) {
    return WithFlat(h, [&](FlatInstance& p) {
        if (!a) return kEngineBadArgument;
        uint8_t status = 0;
        int32_t rc = p.link.RealTimeStatus(1, status);
        if (rc == kEngineSuccess) Put(a, status);
        return rc;
    });
}

KQ_ENGINE_EXPORT int32_t __stdcall ModeIn(EngineHandle h) {
    return ModeInOf(h);
}
KQ_ENGINE_EXPORT int32_t __stdcall ModeOut(EngineHandle h) {
    return ModeOutOf(h);
}

// (switch number, value byte), in setting mode.
KQ_ENGINE_EXPORT int32_t __stdcall SetMemorySwitch(EngineHandle h, EngineArg sw, EngineArg value) {
    return WithFlat(h, [&](FlatInstance& p) {
        if (sw < 0 || sw > 255) return kEngineBadArgument;
        return p.link.WriteSwitch(static_cast<uint8_t>(sw), static_cast<uint8_t>(value));
    });
}

// (kind, argument, buffer, capacity, address of the byte count): the bytes of
// a command without sending it. Kinds: 1 initialize, 2 real-time status n,
// 3 identity query of field letter, 4 enter and 5 leave setting mode.
KQ_ENGINE_EXPORT int32_t __stdcall GetCommand(EngineHandle h, EngineArg kind, EngineArg arg,
                                              EngineArg buffer, EngineArg capacity,
                                              EngineArg length) {
    return WithFlat(h, [&](FlatInstance&) {
        vp::Bytes bytes;
        switch (kind) {
        case 1:
            bytes = vp::EncodeInitialize();
            break;
        case 2:
            bytes = vp::EncodeRealTimeStatusRequest(static_cast<uint8_t>(arg));
            break;
        case 3:
            bytes = vp::EncodeIdentityQuery(static_cast<vp::IdentityField>(arg));
            break;
        case 4:
            bytes = vp::EncodeEnterSettingMode();
            break;
        case 5:
            bytes = vp::EncodeLeaveSettingMode();
            break;
        default:
            return kEngineBadArgument;
        }
        return PutCommand(bytes, buffer, capacity, length);
    });
}

// (pattern, lines, 0): prints a test pattern of `lines` lines (1..50).
KQ_ENGINE_EXPORT int32_t __stdcall RunTest(EngineHandle h, EngineArg pattern, EngineArg lines,
                                           EngineArg) {
    return WithFlat(h, [&](FlatInstance& p) {
        if (lines < 1 || lines > 50) return kEngineBadArgument;
        vp::Bytes text;
        for (EngineArg i = 0; i < lines; ++i) {
            const char c = static_cast<char>('A' + (pattern + i) % 26);
            text.insert(text.end(), 32, static_cast<uint8_t>(c));
            text.push_back('\n');
        }
        return p.link.Send(text);
    });
}
