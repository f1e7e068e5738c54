// CustomizeValueEngine.dll: customize values of the printer, read and written
// in setting mode; the batch save's "ready?" and release (GetCommand).

#include "standins/engines/flat_engine.h"

using namespace kq;
using namespace kq::engines;

namespace {

// Special ("SP") values live in the printer's upper id range.
constexpr EngineArg kSpBase = 0x8000;

int32_t Write(EngineHandle h, EngineArg id, EngineArg value) {
    return WithFlat(h, [&](FlatInstance& p) {
        if (id < 0 || id > 0xFFFF) return kEngineBadArgument;
        return p.link.WriteCustomize(static_cast<uint16_t>(id), static_cast<uint32_t>(value));
    });
}

int32_t Read(EngineHandle h, EngineArg id, EngineArg out) {
    return WithFlat(h, [&](FlatInstance& p) {
        if (id < 0 || id > 0xFFFF || !out) return kEngineBadArgument;
        uint32_t value = 0;
        int32_t rc = p.link.ReadCustomize(static_cast<uint16_t>(id), value);
        if (rc == kEngineSuccess) Put(out, static_cast<int32_t>(value));
        return rc;
    });
}

int32_t Supported(EngineHandle h, EngineArg id) {
    int32_t value = 0;
    return Read(h, id, reinterpret_cast<EngineArg>(&value));
}

} // namespace

KQ_ENGINE_COMMON_EXPORTS(MakeFlat)

KQ_ENGINE_EXPORT int32_t __stdcall ModeIn(EngineHandle h) {
    return ModeInOf(h);
}
KQ_ENGINE_EXPORT int32_t __stdcall ModeOut(EngineHandle h) {
    return ModeOutOf(h);
}
// (id, value): 1, -6003 outside setting mode or for an id the printer lacks.
KQ_ENGINE_EXPORT int32_t __stdcall Set(EngineHandle h, EngineArg id, EngineArg value) {
    return Write(h, id, value);
}
KQ_ENGINE_EXPORT int32_t __stdcall SetSP(EngineHandle h, EngineArg id, EngineArg value) {
    return id < 0 || id >= kSpBase ? kEngineBadArgument : Write(h, kSpBase + id, value);
}
// (id, address of a 32-bit value): 1, 0 when the printer lacks the id.
KQ_ENGINE_EXPORT int32_t __stdcall Get(EngineHandle h, EngineArg id, EngineArg out) {
    return Read(h, id, out);
}
KQ_ENGINE_EXPORT int32_t __stdcall GetSP(EngineHandle h, EngineArg id, EngineArg out) {
    return id < 0 || id >= kSpBase ? kEngineBadArgument : Read(h, kSpBase + id, out);
}
KQ_ENGINE_EXPORT int32_t __stdcall IsSupport(EngineHandle h, EngineArg id) {
    return Supported(h, id);
}
KQ_ENGINE_EXPORT int32_t __stdcall IsSupportSP(EngineHandle h, EngineArg id) {
    return id < 0 || id >= kSpBase ? kEngineBadArgument : Supported(h, kSpBase + id);
}

KQ_ENGINE_EXPORT int32_t __stdcall GetCommand(EngineHandle h, EngineArg op, EngineArg, EngineArg,
                                              EngineArg, EngineArg) {
    return WithFlat(h, [&](FlatInstance& p) {
        switch (op) {
        case customize_op::kReady:
            if (p.link.offline()) return kEngineOffline;
            return ReadyOf(p.link);
        case customize_op::kRelease:
            if (p.link.inSettingMode()) p.link.Leave();
            return kEngineSuccess;
        default:
            return kEngineBadArgument;
        }
    });
}
