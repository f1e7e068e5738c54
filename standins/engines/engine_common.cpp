/*
 * Keeps one registry per library that maps each handed-out handle to its InstanceBase under a
 * single static mutex, so exports can refuse handles that are not live. The callback exports first
 * find the instance through the registry and then change its callback and context under the
 * instance's own lock. Finalize removes and deletes the instance. PutCommand and ReadyOf are
 * helpers the engines share.
 */
#include "standins/engines/engine_common.h"

#include <cstring>

namespace kq::engines {

std::mutex Instances::mutex_;
std::map<EngineHandle, InstanceBase*> Instances::live_;

EngineHandle Instances::Add(InstanceBase* p, EngineHandle handle) {
    // A zero handle means the instance's own address serves as the handle. A repeated handle
    // overwrites the earlier map entry.
    if (handle == 0) handle = reinterpret_cast<EngineHandle>(p);
    std::lock_guard lock(mutex_);
    live_[handle] = p;
    return handle;
}

InstanceBase* Instances::Find(EngineHandle h) {
    std::lock_guard lock(mutex_);
    auto it = live_.find(h);
    return it == live_.end() ? nullptr : it->second;
}

bool Instances::Remove(EngineHandle h) {
    InstanceBase* p = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = live_.find(h);
        if (it == live_.end()) return false;
        p = it->second;
        live_.erase(it);
    }
    // The delete runs after the registry mutex is released, so the instance's destructor never
    // runs while other lookups are held up.
    delete p;
    return true;
}

int32_t RegisterCallbackOf(EngineHandle h, EngineArg callback, EngineArg context) {
    InstanceBase* p = Instances::Find(h);
    if (!p) return kEngineBadArgument;
    std::lock_guard lock(p->lock);
    p->callback = callback;
    p->context = context;
    return kEngineSuccess;
}

int32_t UnregisterCallbackOf(EngineHandle h) {
    InstanceBase* p = Instances::Find(h);
    if (!p) return kEngineBadArgument;
    std::lock_guard lock(p->lock);
    p->callback = 0;
    p->context = 0;
    return kEngineSuccess;
}

int32_t FinalizeHandle(EngineHandle* h) {
    if (!h) return kEngineBadArgument;
    const bool ours = Instances::Remove(*h);
    *h = 0;
    return ours ? kEngineSuccess : kEngineBadArgument;
}

} // namespace kq::engines

namespace kq::engines {

int32_t PutCommand(const vp::Bytes& bytes, EngineArg buffer, EngineArg capacity, EngineArg length) {
    // A 3-byte command with capacity 2 returns -3 and copies nothing; the length address is
    // optional.
    if (!buffer || capacity < static_cast<EngineArg>(bytes.size())) return kEngineBadArgument;
    std::memcpy(reinterpret_cast<void*>(buffer), bytes.data(), bytes.size());
    if (length) Put(length, static_cast<int32_t>(bytes.size()));
    return kEngineSuccess;
}

int32_t ReadyOf(PrinterLink& link) {
    uint8_t status = 0;
    int32_t rc = link.RealTimeStatus(1, status);
    if (rc != kEngineSuccess) return rc;
    if (status & 0x08) return kEngineFalse; // offline
    std::string id;
    // An identity query checks that ordinary requests are answered. Ask's busy result becomes 0,
    // and any other failure passes through.
    rc = link.Identity(vp::IdentityField::ProductId, id);
    if (rc == kDeviceInfoBusy) return kEngineFalse;
    return rc;
}

} // namespace kq::engines
