#pragma once
// The record the test engine library exports as KqTestLastCall: the last
// engine call it answered. The tests read it through GetProcAddress.

#include <cstdint>

#include "kq/engine_exports.h"

struct LastCall {
    char name[32];
    int32_t slot;
    kq::EngineArg args[9];
    int32_t calls;
    int32_t finalized;
    // At the last Finalize: whether KQComm.dll, whose interface the engine got, was still loaded.
    int32_t commLoadedAtFinalize;
};
