/*
 * Computes a SetupPlan from the port's facts and the answers of ISetupQueries. NamePort chooses
 * the section and port names, and the names are then cut to field size. The settings file decides
 * whether journal or coupon printing is on, and only then is the connection checked and a
 * hand-over chosen. LeadingVersionNumber and AssignmentToolCommandLine serve the availability
 * check and the assignment tool.
 */
#include "extools/setup_plan.h"

#include <limits>

namespace kq::extools {

namespace {

std::wstring AsciiLower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

// Refuses quotes, ASCII and Unicode space characters, and control characters, any of which would
// split or join a command-line argument.
bool BreaksArguments(wchar_t c) {
    return c == L'"' || c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' ||
           c == L'\f' || c < 0x20 || c == 0x7F || c == 0x85 || c == 0xA0 || c == 0x3000 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029;
}

// Step 3 of the set-up: the section name, port name and system port name.
void NamePort(const PortFacts& port, ISetupQueries& system, SetupPlan& plan) {
    if (port.interfaceName == L"USB") {
        plan.section = port.sectionOverride.empty()
                           ? PortKey(port.instancePath, port.interfaceName, port.portName)
                           : port.sectionOverride;
        plan.port = port.instancePath;
        return;
    }
    // NET ports are never asked about as virtual. A virtual port without a usable emulator id
    // falls through to its own name below.
    if (port.interfaceName != L"NET" && system.IsVirtualPort(port.portName)) {
        std::optional<std::wstring> id = system.EmulatorId(port.portName);
        if (id && !id->empty()) {
            plan.section = plan.port = CutToField(*id);
            plan.systemPort = port.portName;
            if (plan.port.starts_with(kConfiguredIdPrefix)) {
                // The library is asked under the emulator id, not under the system port name.
                PortConfigAnswer answer = system.PortConfig(plan.port);
                if (auto named = SectionFromPortConfig(answer, port.interfaceName, port.portName))
                    plan.section = *named;
            }
            return;
        }
    }
    plan.section = plan.port = port.portName;
}

} // namespace

std::wstring CutToField(std::wstring_view text) {
    return std::wstring(text.substr(0, kFieldChars - 1));
}

std::wstring PortKey(std::wstring_view text, std::wstring_view interfaceName,
                     std::wstring_view portName) {
    // For "USB#VID_1#INST#X" the '#' characters sit at 3, 9 and 14, so the key is the 4 characters
    // after the second one: "INST".
    const std::size_t first = text.find(L'#');
    const std::size_t second = first == text.npos ? text.npos : text.find(L'#', first + 1);
    const std::size_t third = second == text.npos ? text.npos : text.find(L'#', second + 1);
    if (third != text.npos) return CutToField(text.substr(second + 1, third - second - 1));
    return CutToField(std::wstring(interfaceName) + std::wstring(portName));
}

std::optional<std::wstring> SectionFromPortConfig(const PortConfigAnswer& answer,
                                                  std::wstring_view interfaceName,
                                                  std::wstring_view portName) {
    if (!answer.loaded || answer.numberResult != 0 || answer.textResult != 0) return std::nullopt;
    // An empty name is no better name: the emulator id stays the section.
    if (answer.text.empty()) return std::nullopt;
    // Kind 3 (kPcsKindInstancePath of kq/port_config.h): the name is a device instance text.
    if (answer.number == 3) return PortKey(answer.text, interfaceName, portName);
    return CutToField(answer.text);
}

SetupPlan PlanSetup(const PortFacts& port, const std::wstring& printerName, ISetupQueries& system) {
    SetupPlan plan;
    if (port.fromPortText != 0) {
        // A network printer reached directly cannot be handed to the emulator.
        if (AsciiLower(port.devicePath).find(L"tcp://") != std::wstring::npos) return plan;
        plan.spoolerPath = port.origin > 2;
    }
    NamePort(port, system, plan);
    // NamePort copies instancePath, portName and sectionOverride without cutting them, so all
    // three names are cut here.
    plan.section = CutToField(plan.section);
    plan.port = CutToField(plan.port);
    plan.systemPort = CutToField(plan.systemPort);
    // From here on the answer is 1, even when the settings leave both features off.
    plan.result = 1;

    // A section that belongs to another printer leaves both features off for this one.
    const std::wstring model = system.SettingText(plan.section, kKeyModel, printerName);
    // A missing Model key returns printerName as the fallback, so only a different non-empty model
    // stops here.
    if (!model.empty() && model != printerName) return plan;
    plan.journal = system.SettingInt(plan.section, kKeyJournal) != 0;
    plan.coupon = system.SettingInt(plan.section, kKeyCoupon) != 0;
    if (!plan.journal && !plan.coupon) return plan;

    std::optional<bool> connected;
    if (plan.spoolerPath)
        connected = system.ConnectorEnabled();
    else if (!plan.systemPort.empty())
        connected = system.DeviceConnected(plan.systemPort);
    // Off the spooler path with no system port name, nothing is asked and connected stays empty,
    // so the plan reports CheckFailed.
    if (!connected) {
        plan.connection = Connection::CheckFailed;
    } else if (*connected) {
        plan.connection = Connection::Connected;
    } else {
        plan.connection = Connection::NotConnected;
        // A hand-over is chosen only for a port found not connected; a failed check leaves None.
        plan.handOver = plan.spoolerPath ? HandOver::SpoolerAndService : HandOver::AssignmentTool;
    }
    return plan;
}

std::optional<uint32_t> LeadingVersionNumber(std::wstring_view version) {
    std::size_t at = 0;
    while (at < version.size() && (version[at] == L' ' || version[at] == L'\t'))
        ++at;
    if (at == version.size() || version[at] < L'0' || version[at] > L'9') return std::nullopt;
    uint64_t value = 0;
    for (; at < version.size() && version[at] >= L'0' && version[at] <= L'9'; ++at) {
        value = value * 10 + static_cast<uint64_t>(version[at] - L'0');
        // Leading spaces and tabs were skipped above, and the value saturates at the largest
        // uint32_t, so " 99999999999.1" gives 4294967295 instead of wrapping.
        if (value > std::numeric_limits<uint32_t>::max())
            value = std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

std::optional<std::wstring> AssignmentToolCommandLine(std::wstring_view toolPath,
                                                      std::wstring_view systemPortName) {
    if (toolPath.empty() || systemPortName.empty()) return std::nullopt;
    for (wchar_t c : systemPortName)
        if (BreaksArguments(c)) return std::nullopt;
    for (wchar_t c : toolPath)
        if (c == L'"' || c < 0x20) return std::nullopt;
    // The path is quoted, so spaces in it are allowed and only quotes and control characters are
    // refused. The port name stays unquoted, so it must contain no break of any kind.
    return L"\"" + std::wstring(toolPath) + L"\" -RE1:" + std::wstring(systemPortName);
}

} // namespace kq::extools
