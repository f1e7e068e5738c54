// The add-port dialog's list readers over arbitrary text: whatever the
// application information holds, only pages 0 to 4 are offered, each once,
// and a preselected item is always one of the items.
#include "ports/port_lists.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    const auto pages = kq::ports::OfferedPages(text);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i] < 0 || pages[i] >= kq::ports::kPageCount) __builtin_trap();
        for (size_t j = 0; j < i; ++j)
            if (pages[j] == pages[i]) __builtin_trap();
    }
    (void)kq::ports::DefaultPage(text);
    const std::wstring_view half = std::wstring_view(text).substr(0, text.size() / 2);
    const auto items = kq::ports::ParameterItems(half);
    const size_t chosen =
        kq::ports::DefaultItem(items, std::wstring_view(text).substr(half.size()));
    if (!items.empty() && chosen >= items.size()) __builtin_trap();
    for (const auto& item : items)
        if (!kq::ports::ParseNumberItem(item.text)) __builtin_trap();
    return 0;
}
