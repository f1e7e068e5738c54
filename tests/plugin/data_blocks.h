#pragma once
// Every block a data manager holds, by id, read through its interface: what tests compare
// before and after a backup, a restore or a file-mode run.

#include <cstdint>
#include <map>
#include <vector>

#include "kq/plugin_data.h"

namespace kq::test {

using Blocks = std::map<int32_t, std::vector<uint8_t>>;

inline Blocks BlocksOf(IPluginDataMgr& data) {
    Blocks out;
    for (int32_t i = 0; i < data.GetCount(); ++i) {
        PluginBlockDesc d{};
        if (data.GetBlockInfo(i, &d) != kPluginDataOk) continue;
        std::vector<uint8_t> image(static_cast<size_t>(d.size));
        if (data.ReadBlock(d.id, image.data(), d.size) == kPluginDataOk) out[d.id] = image;
    }
    return out;
}

} // namespace kq::test
