// PortConfig.DLL: answers from a script, PortConfig.ini beside the library,
// one section per port name:
//
//   [ZSDPRT001]
//   NumberResult=0        result of PCS_GetPortConfigNumber (a port without a section: 1)
//   Number=3              its value
//   TextResult=0          result of PCS_GetPortConfigString
//   Text=USB#VID#PORT#1   its text
//   Unterminated=0        1: fill the whole buffer and write no terminator
//
// Every call is appended to PortConfig.log beside the library:
// "Number SCOPE PORT ITEM" and "String SCOPE PORT ITEM SIZE".

#include <windows.h>

#include <algorithm>
#include <string>
#include <type_traits>

#include "kq/port_config.h"
#include "standins/toolkit/toolkit.h"

using namespace kq;
using namespace kq::standin;

namespace {

HMODULE g_module = nullptr;

constexpr int32_t kNotConfigured = 1;
constexpr int32_t kBadArgument = 2;
constexpr int32_t kTooSmall = 3;

std::wstring Script() {
    return ModuleFolder(g_module) + L"PortConfig.ini";
}

void Log(const std::wstring& line) {
    AppendLogLine(ModuleFolder(g_module) + L"PortConfig.log", line);
}

bool HasSection(const std::wstring& port) {
    wchar_t keys[64] = {};
    return ::GetPrivateProfileSectionW(port.c_str(), keys, 64, Script().c_str()) > 0;
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) int32_t
    __stdcall PCS_GetPortConfigNumber(int32_t scope, const wchar_t* portName, int32_t item,
                                      int32_t* value) {
    const std::wstring port = portName ? portName : L"";
    Log(L"Number " + std::to_wstring(scope) + L" " + port + L" " + std::to_wstring(item));
    if (!portName || !value) return kBadArgument;
    if (!HasSection(port)) return kNotConfigured;
    const int32_t result = ProfileInt(Script(), port.c_str(), L"NumberResult", 0);
    if (result == 0) *value = ProfileInt(Script(), port.c_str(), L"Number", 0);
    return result;
}

extern "C" __declspec(dllexport) int32_t
    __stdcall PCS_GetPortConfigString(int32_t scope, const wchar_t* portName, int32_t item,
                                      uint32_t* size, wchar_t* text) {
    const std::wstring port = portName ? portName : L"";
    Log(L"String " + std::to_wstring(scope) + L" " + port + L" " + std::to_wstring(item) + L" " +
        (size ? std::to_wstring(*size) : std::wstring(L"null")));
    if (!portName || !size || !text || *size == 0) return kBadArgument;
    if (!HasSection(port)) return kNotConfigured;
    const int32_t result = ProfileInt(Script(), port.c_str(), L"TextResult", 0);
    if (result != 0) return result;
    std::wstring answer = ProfileText(Script(), port.c_str(), L"Text");
    if (ProfileInt(Script(), port.c_str(), L"Unterminated", 0) != 0) {
        // A careless library: every unit filled, no terminator.
        answer.resize(*size, L'Z');
        std::copy(answer.begin(), answer.end(), text);
        return 0;
    }
    if (answer.size() >= *size) {
        *size = static_cast<uint32_t>(answer.size() + 1);
        return kTooSmall;
    }
    std::copy(answer.begin(), answer.end(), text);
    text[answer.size()] = L'\0';
    *size = static_cast<uint32_t>(answer.size());
    return 0;
}

// The definitions have exactly the types the shell resolves them by.
static_assert(std::is_same_v<decltype(&PCS_GetPortConfigNumber), PFN_PCS_GetPortConfigNumber>);
static_assert(std::is_same_v<decltype(&PCS_GetPortConfigString), PFN_PCS_GetPortConfigString>);
