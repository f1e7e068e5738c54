#pragma once
// The command line of the run: parsed once at start-up, read everywhere
// through ICommandLineInfo.

#include "app/command_line_parse.h"
#include "kq/command_line.h"

#include <string>
#include <vector>

namespace kq {

struct AppData;

class CExtCommandLineInfo : public ICommandLineInfo {
public:
    // One argument: isSwitch when it began with "-" or "/" (already removed).
    void ParseParam(const wchar_t* param, bool isSwitch, bool isLast);

    bool GetValue(int32_t id, wchar_t* buffer, uint32_t* length) override;
    int32_t GetStartMode() override { return fields_.startMode; }

    const CommandLineFields<wchar_t>& Fields() const { return fields_; }
    const std::wstring& PortName() const { return fields_.portName; }
    const std::wstring& QueueName() const { return fields_.queueName; }
    const std::wstring& PortText() const { return fields_.portText; }
    const std::wstring& TargetText() const { return fields_.targetText; }
    const std::wstring& SettingsFilePath() const { return fields_.settingsPath; }
    const std::wstring& NoteText() const { return fields_.noteText; }
    int32_t InterfaceSelection() const { return fields_.ifSelect; }
    bool MultipleInstances() const { return fields_.multipleInstances; }

private:
    CommandLineFields<wchar_t> fields_;
};

// The arguments of a process command line after the program name, split by
// the platform's rules (CommandLineToArgvW).
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

// Splits the command line and hands every argument to ParseParam in order.
void ParseCommandLine(CExtCommandLineInfo& info, const wchar_t* commandLine);

// Start mode, switch texts and interface selection into the record; not used
// in settings-file mode, whose printer settings file fills the record.
void CopyCommandLineToAppData(const CExtCommandLineInfo& info, AppData& data);

} // namespace kq
