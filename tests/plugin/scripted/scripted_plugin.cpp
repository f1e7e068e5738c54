// A setting-screen plug-in for tests, built under several module names. Its
// answers come from a profile file named after the module and lying beside
// it ("<module>.ini", section [plugin]); every call it receives is appended
// to "calls.log" in the same folder as one line:
//   <module> <TAB> <call> <TAB> <arguments> <TAB> <thread id>
//
// Keys (all optional):
//   Initialize=0            answer of Initialize
//   Leave=0 / Enter=0       answers of ChangeMenuState(1) / (2)
//   Check=0                 answer of CheckMenuState
//   Function<N>=...         answer of CallFunction(N); 6 answers 1 and any
//                           other code -9995 unless set
//   BackupSource=path       function 65 copies it into the caller's buffer, answers 1
//   MenuName=text           the name GetMenuName gives
//   MenuNameSizing=-8       answer of the sizing call (no buffer)
//   MenuNameNeeded=n        the needed length it reports (default: name + NUL)
//   MenuNameNoNul=0         1: fills the whole buffer, without a NUL
//   ReadPrinterSettings=1   answer of ReadPrinterSettings
//   BlockId, BlockKind, BlockSize   its own block (GetPluginInfo); 0 = none
//   Depends=id:kind:size;...        the blocks it depends on
//   DependCount=n           the count its first GetDependPluginData gives
//   DependFill=n            how many records the second call writes (default all)
//   SaveFlag=0              1: switch on the setting file's save with the defaults
//   ActiveView=0            1: GetActiveView answers its screen window
//   RecordWindows=0         1: Initialize also records its thread's visible
//                           top-level windows ("title:enabled" or ":disabled")
//
// Function 100 stores its argument (0..255) in its block and switches the
// save on; function 101 answers the stored value (-1 without a block).
// Builds with KQ_SCRIPTED_NO_READ lack FORMVIEWDLL_ReadPrinterSettings; with
// KQ_SCRIPTED_NO_OPTIONAL they lack the three optional exports.
#define KQ_PLUGIN_MODULE
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kq/plugin_exports.h"

namespace {

HMODULE g_module = nullptr;
HWND g_screen = nullptr;
kq::AppData* g_record = nullptr;

std::wstring ModulePath() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(g_module, path, MAX_PATH);
    return path;
}

std::wstring Folder() {
    std::wstring p = ModulePath();
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

std::wstring ModuleBase() {
    std::wstring p = ModulePath();
    p = p.substr(p.find_last_of(L"\\/") + 1);
    return p.substr(0, p.find_last_of(L'.'));
}

std::wstring Script() {
    return Folder() + ModuleBase() + L".ini";
}

int Int(const wchar_t* key, int fallback) {
    return static_cast<int>(::GetPrivateProfileIntW(L"plugin", key, fallback, Script().c_str()));
}

std::wstring Text(const wchar_t* key) {
    wchar_t text[1024] = {};
    ::GetPrivateProfileStringW(L"plugin", key, L"", text, 1024, Script().c_str());
    return text;
}

void Record(const wchar_t* call, const std::wstring& args = L"") {
    std::wstring line = ModuleBase() + L"\t" + call + L"\t" + args + L"\t" +
                        std::to_wstring(::GetCurrentThreadId()) + L"\n";
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), n,
                          nullptr, nullptr);
    HANDLE f = ::CreateFileW((Folder() + L"calls.log").c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(f);
}

kq::IPluginDataMgr* Data() {
    return g_record ? g_record->pluginData : nullptr;
}

kq::PluginInfo OwnBlock() {
    return {Int(L"BlockId", 0), Int(L"BlockKind", 0), Int(L"BlockSize", 0)};
}

std::vector<kq::PluginInfo> Depends() {
    std::vector<kq::PluginInfo> out;
    std::wstring text = Text(L"Depends");
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(L';', at);
        if (end == std::wstring::npos) end = text.size();
        kq::PluginInfo info{};
        if (swscanf(text.substr(at, end - at).c_str(), L"%d:%d:%d", &info.blockId, &info.blockKind,
                    &info.blockSize) == 3)
            out.push_back(info);
        at = end + 1;
    }
    return out;
}

// Writes the block's image: its header and `value` in every data byte.
void WriteBlock(int32_t id, int32_t size, unsigned char value) {
    if (!Data() || size < 33) return;
    std::vector<unsigned char> image(static_cast<size_t>(size), value);
    kq::PluginBlockHeader header{{'P', 'N', 'D', 0}, id, 0, size, {}};
    memcpy(image.data(), &header, sizeof header);
    Data()->WriteBlock(id, image.data(), size);
}

[[maybe_unused]] int ReadOwnValue() {
    const kq::PluginInfo own = OwnBlock();
    if (!Data() || own.blockSize < 33) return -1;
    std::vector<unsigned char> image(static_cast<size_t>(own.blockSize), 0);
    if (Data()->ReadBlock(own.blockId, image.data(), own.blockSize) != 0) return -1;
    return image[32];
}

BOOL CALLBACK AddWindow(HWND window, LPARAM list) {
    if (!::IsWindowVisible(window)) return TRUE;
    wchar_t title[256] = {};
    ::GetWindowTextW(window, title, 256);
    auto* text = reinterpret_cast<std::wstring*>(list);
    if (!text->empty()) *text += L";";
    *text += std::wstring(title) + (::IsWindowEnabled(window) ? L":enabled" : L":disabled");
    return TRUE;
}

void RecordWindows() {
    std::wstring list;
    ::EnumThreadWindows(::GetCurrentThreadId(), &AddWindow, reinterpret_cast<LPARAM>(&list));
    Record(L"Windows", list);
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" int32_t __stdcall FORMVIEWDLL_Initialize(HWND mainFrame, HWND contentPane,
                                                    kq::AppData* record) {
    g_record = record;
    Record(L"Initialize", std::wstring(mainFrame ? L"frame" : L"-") + L"," +
                              (contentPane ? L"pane" : L"-") + L"," + (record ? L"record" : L"-"));
    if (Int(L"RecordWindows", 0) == 1) RecordWindows();
    const int answer = Int(L"Initialize", 0);
    if (answer == 0 && contentPane) {
        g_screen = ::CreateWindowExW(0, L"STATIC", ModuleBase().c_str(), WS_CHILD | SS_CENTER, 0, 0,
                                     200, 100, contentPane, nullptr, g_module, nullptr);
    }
    return answer;
}

extern "C" int32_t __stdcall FORMVIEWDLL_Finalize() {
    Record(L"Finalize");
    if (g_screen && ::IsWindow(g_screen)) ::DestroyWindow(g_screen);
    g_screen = nullptr;
    g_record = nullptr;
    return 0;
}

extern "C" HWND __stdcall FORMVIEWDLL_GetActiveView() {
    Record(L"GetActiveView");
    return Int(L"ActiveView", 0) == 1 ? g_screen : nullptr;
}

extern "C" int32_t __stdcall FORMVIEWDLL_ChangeMenuState(int32_t state) {
    Record(L"ChangeMenuState", std::to_wstring(state));
    const int answer = Int(state == kq::kMenuStateLeave ? L"Leave" : L"Enter", 0);
    if (g_screen && answer != kq::kPluginRefuse)
        ::ShowWindow(g_screen, state == kq::kMenuStateEnter ? SW_SHOW : SW_HIDE);
    return answer;
}

extern "C" int32_t __stdcall FORMVIEWDLL_GetPluginInfo(kq::PluginInfo* info) {
    Record(L"GetPluginInfo");
    if (info) *info = OwnBlock();
    return 0;
}

#ifndef KQ_SCRIPTED_NO_READ
extern "C" int32_t __stdcall FORMVIEWDLL_ReadPrinterSettings() {
    Record(L"ReadPrinterSettings");
    return Int(L"ReadPrinterSettings", 1);
}
#endif

extern "C" int32_t __stdcall FORMVIEWDLL_SetDefaltDataToPluginDataMgr(int32_t blockId) {
    Record(L"SetDefaltDataToPluginDataMgr", std::to_wstring(blockId));
    int32_t size = 0;
    if (OwnBlock().blockId == blockId) size = OwnBlock().blockSize;
    for (const auto& d : Depends())
        if (d.blockId == blockId) size = d.blockSize;
    WriteBlock(blockId, size, 0x11);
    if (Int(L"SaveFlag", 0) == 1 && Data()) Data()->SetSaveFlag(1);
    return 0;
}

extern "C" int32_t __stdcall FORMVIEWDLL_GetDependPluginData(kq::PluginInfo* records,
                                                             int32_t* count) {
    const std::vector<kq::PluginInfo> depends = Depends();
    Record(L"GetDependPluginData",
           std::wstring(records ? L"array," : L"null,") + (count ? std::to_wstring(*count) : L"-"));
    if (!count) return 0;
    if (!records) {
        *count = Int(L"DependCount", static_cast<int>(depends.size()));
        return 0;
    }
    const int capacity = *count;
    const int fill = Int(L"DependFill", capacity);
    for (int i = 0; i < fill && i < capacity; ++i)
        records[i] = i < static_cast<int>(depends.size()) ? depends[static_cast<size_t>(i)]
                                                          : kq::PluginInfo{1000 + i, 0, 40};
    *count = Int(L"DependFill", *count);
    return 0;
}

#ifndef KQ_SCRIPTED_NO_OPTIONAL
extern "C" int32_t __stdcall FORMVIEWDLL_GetMenuName(const wchar_t* key, int32_t keyLength,
                                                     wchar_t* buffer, int32_t bufferLength,
                                                     int32_t* needed) {
    Record(L"GetMenuName",
           std::wstring(key ? std::wstring(key, static_cast<size_t>(keyLength)) : L"-") + L"," +
               std::to_wstring(bufferLength));
    const std::wstring name = Text(L"MenuName");
    const int need = Int(L"MenuNameNeeded", static_cast<int>(name.size()) + 1);
    if (!buffer) {
        if (needed) *needed = need;
        return Int(L"MenuNameSizing", kq::kPluginNameTooSmall);
    }
    if (Int(L"MenuNameNoNul", 0) == 1) {
        for (int i = 0; i < bufferLength; ++i)
            buffer[i] = L'X';
        return 0;
    }
    if (bufferLength < static_cast<int>(name.size()) + 1) {
        if (needed) *needed = need;
        return kq::kPluginNameTooSmall;
    }
    memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return 0;
}

extern "C" int32_t __stdcall FORMVIEWDLL_CallFunction(int32_t code, intptr_t argument) {
    Record(L"CallFunction", std::to_wstring(code) + L"," + std::to_wstring(argument));
    if (code == kq::kFnBackupSource) {
        const std::wstring path = Text(L"BackupSource");
        auto* buffer = reinterpret_cast<wchar_t*>(argument);
        if (path.empty() || !buffer) return Int(L"Function65", kq::kPluginNotHandled);
        wcsncpy(buffer, path.c_str(), kq::kBackupSourceChars - 1);
        buffer[kq::kBackupSourceChars - 1] = L'\0';
        return 1;
    }
    if (code == 100) {
        const kq::PluginInfo own = OwnBlock();
        WriteBlock(own.blockId, own.blockSize, static_cast<unsigned char>(argument & 0xFF));
        if (Data()) Data()->SetSaveFlag(1);
        return 1;
    }
    if (code == 101) return ReadOwnValue();
    const std::wstring key = L"Function" + std::to_wstring(code);
    return Int(key.c_str(), code == kq::kFnShowQuery ? 1 : kq::kPluginNotHandled);
}

extern "C" int32_t __stdcall FORMVIEWDLL_CheckMenuState() {
    Record(L"CheckMenuState");
    return Int(L"Check", 0);
}
#endif
