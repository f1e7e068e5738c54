/*
 * Connects the switch parser to the platform. SplitCommandLine breaks the process line apart with
 * CommandLineToArgvW. ParseCommandLine strips the leading - or / from each switch and passes every
 * argument to ParseParam. GetValue hands the parsed texts out through the CopyOutValue protocol.
 * CopyCommandLineToAppData copies the results into the application record.
 */
#include "app/command_line.h"

#include "base/bounded.h"
#include "kq/app_data.h"

#include <windows.h>
#include <shellapi.h>

namespace kq {

void CExtCommandLineInfo::ParseParam(const wchar_t* param, bool isSwitch, bool isLast) {
    if (param == nullptr) return;
    kq::ParseParam<wchar_t>(fields_, param, isSwitch, isLast);
}

bool CExtCommandLineInfo::GetValue(int32_t id, wchar_t* buffer, uint32_t* length) {
    switch (id) {
    case kCmdTargetText:
        return CopyOutValue<wchar_t>(fields_.targetText, false, buffer, length);
    case kCmdPortName:
        return CopyOutValue<wchar_t>(fields_.portName, false, buffer, length);
    case kCmdQueueName:
        // Only the queue name is copied out when it is empty; the other texts answer false when
        // empty.
        return CopyOutValue<wchar_t>(fields_.queueName, true, buffer, length);
    case kCmdNoteText:
        return CopyOutValue<wchar_t>(fields_.noteText, false, buffer, length);
    default:
        return false;
    }
}

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
    std::vector<std::wstring> args;
    // An empty line would make CommandLineToArgvW return the module path.
    if (commandLine == nullptr || *commandLine == L'\0') return args;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine, &argc);
    if (argv == nullptr) return args;
    // argv[0] is the program name and is skipped. LocalFree releases the single block that
    // CommandLineToArgvW allocated.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

void ParseCommandLine(CExtCommandLineInfo& info, const wchar_t* commandLine) {
    const std::vector<std::wstring> args = SplitCommandLine(commandLine);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        const bool isSwitch = !arg.empty() && (arg[0] == L'-' || arg[0] == L'/');
        // isLast is true for the final argument only, and the parser ignores it.
        info.ParseParam(arg.c_str() + (isSwitch ? 1 : 0), isSwitch, i + 1 == args.size());
    }
}

void CopyCommandLineToAppData(const CExtCommandLineInfo& info, AppData& data) {
    const CommandLineFields<wchar_t>& f = info.Fields();
    data.startMode = f.startMode;
    data.ifSelect = f.ifSelect;
    CopyBounded(data.portName, std::wstring_view(f.portName));
    CopyBounded(data.queueName, std::wstring_view(f.queueName));
    CopyBounded(data.portText, std::wstring_view(f.portText));
    // The target text reaches the record only in the two file start modes, whose m switch carries
    // it.
    if (f.startMode == kStartFile || f.startMode == kStartOfflineFile)
        CopyBounded(data.targetText, std::wstring_view(f.targetText));
}

} // namespace kq
