#pragma once
// Pieces every engine library shares: the set of live instances (so that a
// stale or foreign handle is refused instead of followed), the registered
// callback, and a small store of numbered parameters.

#include <cstdint>
#include <map>
#include <mutex>

#include "kq/engine_ops.h"
#include "standins/engines/printer_link.h"

namespace kq::engines {

// State every instance carries. Calls on one instance are serialised by its
// lock; callers of one engine are expected to take turns anyway.
struct InstanceBase {
    explicit InstanceBase(IKQCommEx* comm) : link(comm) {}
    virtual ~InstanceBase() = default;
    std::recursive_mutex lock;
    PrinterLink link;
    EngineArg callback = 0;
    EngineArg context = 0;
};

// Live instances of this library.
class Instances {
public:
    // handle: what Initialize hands out (the engine object for types 6 to
    // 11, which need not be the InstanceBase address); 0 means p itself.
    static EngineHandle Add(InstanceBase* p, EngineHandle handle = 0);
    // The instance behind h, or null when h is not one of ours.
    static InstanceBase* Find(EngineHandle h);
    // Forgets and deletes the instance; false when h was not ours.
    static bool Remove(EngineHandle h);

private:
    static std::mutex mutex_;
    static std::map<EngineHandle, InstanceBase*> live_;
};

template <class T> T* As(EngineHandle h) {
    return dynamic_cast<T*>(Instances::Find(h));
}

int32_t RegisterCallbackOf(EngineHandle h, EngineArg callback, EngineArg context);
int32_t UnregisterCallbackOf(EngineHandle h);
int32_t FinalizeHandle(EngineHandle* h);

// Numbered parameters an engine keeps for its caller (values it does not
// need the printer for).
class ParamStore {
public:
    void Set(EngineArg id, EngineArg value) { values_[id] = value; }
    EngineArg Get(EngineArg id, EngineArg fallback = 0) const {
        auto it = values_.find(id);
        return it == values_.end() ? fallback : it->second;
    }
    void Clear() { values_.clear(); }
    std::size_t size() const { return values_.size(); }

private:
    std::map<EngineArg, EngineArg> values_;
};

// Writes a 32-bit result through an address passed as an argument.
inline int32_t Put(EngineArg address, int32_t value) {
    if (address == 0) return kEngineBadArgument;
    *reinterpret_cast<int32_t*>(address) = value;
    return kEngineSuccess;
}

// Copies encoded command bytes to (buffer, capacity) and their count to *length.
int32_t PutCommand(const vp::Bytes& bytes, EngineArg buffer, EngineArg capacity, EngineArg length);

// Whether the printer can take an operation now: 1 online and answering
// ordinary requests, 0 offline or busy, or the link's error.
int32_t ReadyOf(PrinterLink& link);

} // namespace kq::engines

#define KQ_ENGINE_EXPORT extern "C" __declspec(dllexport)

// The four common exports; `make`(comm) returns the new instance and the
// handle to give out for it.
#define KQ_ENGINE_COMMON_EXPORTS(make)                                                             \
    KQ_ENGINE_EXPORT kq::EngineHandle __stdcall Initialize(kq::IKQCommEx* comm) {                  \
        try {                                                                                      \
            auto made = make(comm);                                                                \
            return kq::engines::Instances::Add(made.first, made.second);                           \
        } catch (...) {                                                                            \
            return 0;                                                                              \
        }                                                                                          \
    }                                                                                              \
    KQ_ENGINE_EXPORT int32_t __stdcall Finalize(kq::EngineHandle* h) {                             \
        return kq::engines::FinalizeHandle(h);                                                     \
    }                                                                                              \
    KQ_ENGINE_EXPORT int32_t __stdcall RegisterCallback(kq::EngineHandle h, kq::EngineArg cb,      \
                                                        kq::EngineArg ctx) {                       \
        return kq::engines::RegisterCallbackOf(h, cb, ctx);                                        \
    }                                                                                              \
    KQ_ENGINE_EXPORT int32_t __stdcall UnregisterCallback(kq::EngineHandle h) {                    \
        return kq::engines::UnregisterCallbackOf(h);                                               \
    }
