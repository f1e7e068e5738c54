#pragma once
// The application's service entry over a table that a test fills: each service type answers
// the pointer put in for it, any other none.

#include <cstdint>
#include <map>

#include "kq/request_app.h"

namespace kq::test {

class ServiceTable : public IRequestApp {
public:
    std::map<uint32_t, void*> services;
    int32_t GetService(uint32_t type, void** out) override {
        auto it = services.find(type);
        if (it != services.end() && out) *out = it->second;
        return 0;
    }
    int32_t Reserved(intptr_t, intptr_t) override { return 0; }
};

} // namespace kq::test
