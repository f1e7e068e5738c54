// Any bytes as a setting screen's data block (a setting file is read from
// disk): taken or refused, never a crash, never a value beyond the maximum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "standins/plugins/common/setting_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kq::screens::SettingValues values({{1, 0}, {2, 0}, {200, 3}}, 0xFF);
    if (values.FromImage(data, size)) {
        for (std::size_t i = 0; i < values.Size(); ++i)
            if (values.At(i).value > 0xFF || values.At(i).printerValue > 0xFF) std::abort();
        kq::screens::SettingBlockImage image{};
        values.ToImage(image, 0x20001);
        kq::screens::SettingValues again({{1, 0}, {2, 0}, {200, 3}}, 0xFF);
        if (!again.FromImage(&image, sizeof image)) std::abort();
    }
    return 0;
}
