#pragma once
// The number lists of the application information that the add-port dialog
// and its serial page read: which pages are offered ("Port"/"PortList",
// "DefaultPort") and the values of a serial line parameter ("Port_COM").
// Pure: text in, values out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::ports {

// Page numbers of the add-port dialog, in the order of its page table.
enum PageNumber : int {
    kPageSerial = 0,
    kPageParallel = 1,
    kPageUsb = 2,
    kPageNetwork = 3,
    kPageBluetooth = 4,
    kPageCount = 5,
};

// The list used when "PortList" is absent (or empty).
inline constexpr const wchar_t* kDefaultPortList = L"1,2,3,4,5";

// One item of a comma-separated number list: blanks around it, an optional
// sign and decimal digits, nothing else. nullopt when it is not such a number
// (an empty item, "x", "2a"). Values beyond 32 bits are clamped.
std::optional<int32_t> ParseNumberItem(std::wstring_view item);

// The items of a comma-separated list as written (an empty text has none).
std::vector<std::wstring_view> SplitList(std::wstring_view list);

// The pages a "PortList" offers, in list order: numbers 0 to 4, each once
// (the first time it is listed); items that are no number or name no page
// are passed over.
std::vector<int> OfferedPages(std::wstring_view portList);

// "DefaultPort": its number, nullopt when it is empty or no number.
std::optional<int> DefaultPage(std::wstring_view defaultPort);

// One serial line parameter's combo items.
struct ParameterItem {
    int32_t value;     // written into the port descriptor
    std::wstring text; // as written in the list (the default is compared with it)
};

// The numbers of a "Port_COM" value list in order; items that are no number are passed over.
std::vector<ParameterItem> ParameterItems(std::wstring_view list);

// The item to preselect: the first whose text equals `defaultText` exactly
// (when that is not empty), else 0.
std::size_t DefaultItem(const std::vector<ParameterItem>& items, std::wstring_view defaultText);

} // namespace kq::ports
