// The number readers of the profile files over arbitrary UTF-16 text.
#include "app/settings_parse.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
    const auto ids = kq::ParseDeviceId<char16_t>(text);
    for (int32_t id : ids)
        if (id < 0) __builtin_trap(); // digits only: never negative, never wrapped
    (void)kq::ParseInterfaceList<char16_t>(text);
    (void)kq::ParseDecimal<char16_t>(text);
    return 0;
}
