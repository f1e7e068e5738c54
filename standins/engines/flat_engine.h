#pragma once
// Shared by the flat-export engines (DM, customize value, memory switch):
// one instance type and the way an export reaches it.

#include "standins/engines/engine_common.h"

namespace kq::engines {

class FlatInstance final : public InstanceBase {
public:
    using InstanceBase::InstanceBase;
    ParamStore params;
};

inline std::pair<InstanceBase*, EngineHandle> MakeFlat(IKQCommEx* comm) {
    return {new FlatInstance(comm), 0};
}

// Runs body on the instance behind h under its lock; -3 when h is not ours.
template <class F> int32_t WithFlat(EngineHandle h, F&& body) {
    return Guard([&]() -> int32_t {
        FlatInstance* p = As<FlatInstance>(h);
        if (!p) return kEngineBadArgument;
        std::lock_guard l(p->lock);
        return body(*p);
    });
}

// Setting mode in and out, shared by the engines that write settings.
inline int32_t ModeInOf(EngineHandle h) {
    return WithFlat(h, [](FlatInstance& p) { return p.link.Enter(); });
}
inline int32_t ModeOutOf(EngineHandle h) {
    return WithFlat(h, [](FlatInstance& p) { return p.link.Leave(); });
}

} // namespace kq::engines
