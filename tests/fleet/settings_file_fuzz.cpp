// Fuzz target: the settings file parser takes any bytes without crashing or reading past them,
// and every error it gives names a line of the text (or 0 for the whole file).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fleet/settings_file.h"
#include "fleet/test_encoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto encode : {&kq::fleet::test::Identity, &kq::fleet::test::Latin1}) {
        auto parsed = kq::fleet::ParseSettingsFile(text, encode);
        if (auto* e = std::get_if<kq::fleet::FileError>(&parsed)) {
            std::size_t lines = 1;
            for (char c : text)
                lines += c == '\n';
            if (e->line < 0 || static_cast<std::size_t>(e->line) > lines) __builtin_trap();
        }
    }
    return 0;
}
