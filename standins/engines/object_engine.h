#pragma once
// Shared by the engine-object libraries (types 6 to 11): the object is the
// instance handle, so slots 1 and 2 keep the callback themselves and every
// slot runs under the instance lock with no exception escaping.

#include "standins/engines/engine_common.h"

namespace kq::engines {

template <class Iface> class EngineObject : public Iface, public InstanceBase {
public:
    explicit EngineObject(IKQCommEx* comm) : InstanceBase(comm) {}

    void Slot0() override {}
    int32_t Slot1(EngineArg cb, EngineArg ctx) override {
        return Run([&] {
            callback = cb;
            context = ctx;
            return kEngineSuccess;
        });
    }
    int32_t Slot2() override {
        return Run([&] {
            callback = 0;
            context = 0;
            return kEngineSuccess;
        });
    }

protected:
    template <class F> int32_t Run(F&& body) {
        return Guard([&]() -> int32_t {
            std::lock_guard l(lock);
            return body();
        });
    }
    // A printer operation: -6004 without a communication interface.
    template <class F> int32_t Printer(F&& body) {
        return Run([&]() -> int32_t { return link.offline() ? kEngineOffline : body(); });
    }

    ParamStore params;
};

// Initialize's maker: the handle is the interface part of the object.
template <class Obj, class Iface>
std::pair<InstanceBase*, EngineHandle> MakeObject(IKQCommEx* comm) {
    auto* o = new Obj(comm);
    return {o, reinterpret_cast<EngineHandle>(static_cast<Iface*>(o))};
}

// Bytes a receipt printer takes as print data: n line feeds.
inline vp::Bytes Feed(EngineArg lines) {
    return vp::Bytes(static_cast<size_t>(lines), '\n');
}

} // namespace kq::engines
