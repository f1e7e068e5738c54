#pragma once
// IModelInfo: the printer model's capability data (service types 6 and 7 of
// IRequestApp), as plug-ins and the other parts of the shell see it.
//
// Slot order is a binary contract: declare nothing in between, add nothing.
// GCC gives the virtual destructor two table entries (slot 0). The holder
// owns the object: callers never delete it.
//
// Paths and 8-bit texts are UTF-8. Every operation answers false on failure.
// Buffer rules: a null value buffer or a capacity of 0 gives false; both
// buffers are zeroed over their whole capacity first; a text is copied only
// when it fits with its terminating zero, otherwise the result is false and
// both buffers stay zeroed. Capacities count characters.

#include <cstdint>
#include <string_view>

namespace kq {

// Query codes the shell itself asks.
namespace model_code {
inline constexpr std::uint32_t kModelName = 0x00000001;       // text: display name
inline constexpr std::uint32_t kDleDc4 = 0x00010001;          // number
inline constexpr std::uint32_t kDpi = 0x00000003;             // number, 180 when missing
inline constexpr std::uint32_t kPrintableArea80 = 0x00000106; // number
inline constexpr std::uint32_t kDeviceInfoGroup = 0x00000300; // availability test
inline constexpr std::uint32_t kCheckCommand = 0xF0020300;    // number with "opt" text
inline constexpr std::uint32_t kSupport = 0xF0010000;         // text
} // namespace model_code

// The model files' name of a paper width by its code: the low byte of a
// PaperWidth query code, and the value of a paper-width customize setting.
// Empty for a code without one.
constexpr std::string_view PaperWidthName(std::uint32_t code) {
    switch (code) {
    case 2:
        return "58mm";
    case 4:
        return "69_5mm";
    case 5:
        return "76mm";
    case 6:
        return "80mm";
    case 100:
        return "Slip";
    case 101:
        return "Validation";
    case 102:
        return "Endorsement";
    default:
        return {};
    }
}

class IModelInfo {
protected:
    virtual ~IModelInfo() = default; // 0

public:
    // "val" under path, "opt" beside it (empty when the file has none).
    virtual bool GetValueByPath(const char* path, char* value, std::uint32_t valueCap, char* option,
                                std::uint32_t optionCap) = 0; // 1
    // "val" as decimal text (leading digits, 0 when there are none). The number is
    // written only on success.
    virtual bool GetIntByCode(std::uint32_t code, std::int32_t* value, char* option,
                              std::uint32_t optionCap) = 0; // 2
    virtual bool GetValueByCodeW(std::uint32_t code, wchar_t* value, std::uint32_t valueCap,
                                 wchar_t* option, std::uint32_t optionCap) = 0; // 3
    virtual bool GetValueByCode(std::uint32_t code, char* value, std::uint32_t valueCap,
                                char* option, std::uint32_t optionCap) = 0; // 4
    virtual bool IsSupported(std::uint32_t code) = 0;                       // 5
    // A member exists at path (not extended by /val), whatever its type.
    virtual bool HasPath(const char* path) = 0; // 6
};

} // namespace kq
