#pragma once
// What the emulator set-up decides, as functions over values: the names under
// which the command emulator knows the port, whether journal or coupon
// printing is on for it, whether the port must be handed over and which way,
// and whether the emulator feature is available. The system is asked through
// ISetupQueries, in the order the procedure asks it; nothing here touches the
// system itself, so the whole decision table runs on fakes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kq::extools {

// Texts of the tool context are fields of 260 characters with their terminator.
inline constexpr std::size_t kFieldChars = 260;
// At most kFieldChars - 1 characters of `text`.
std::wstring CutToField(std::wstring_view text);

// Keys of the emulator's settings file.
inline constexpr const wchar_t* kKeyModel = L"Model";
inline constexpr const wchar_t* kKeyJournal = L"JournalEnable";
inline constexpr const wchar_t* kKeyCoupon = L"CouponEnable";

// A port device's emulator id that the port configuration library may rename.
inline constexpr std::wstring_view kConfiguredIdPrefix = L"ZSDPRT";

// The port key of a device instance text: the part between its second and
// third '#' ("A#B#C#D" gives "C"); without a third '#', the interface name
// followed by the port name.
std::wstring PortKey(std::wstring_view text, std::wstring_view interfaceName,
                     std::wstring_view portName);

// The fields of the port descriptor the set-up reads.
struct PortFacts {
    std::wstring interfaceName;   // byte 0
    std::wstring portName;        // byte 520
    std::wstring devicePath;      // byte 1052
    std::wstring instancePath;    // byte 1572
    std::wstring sectionOverride; // byte 4720
    int32_t fromPortText = 0;     // byte 1048
    int32_t origin = 0;           // byte 5824
};

// The port configuration library's answers for one port.
struct PortConfigAnswer {
    bool loaded = false;      // the library and both of its exports were found
    int32_t numberResult = 1; // PCS_GetPortConfigNumber's result
    int32_t number = 0;       // its value
    int32_t textResult = 1;   // PCS_GetPortConfigString's result (asked only after a 0)
    std::wstring text;        // its text
};

// The section the port configuration library names, or nullopt when it names none.
std::optional<std::wstring> SectionFromPortConfig(const PortConfigAnswer& answer,
                                                  std::wstring_view interfaceName,
                                                  std::wstring_view portName);

// What the set-up asks the system.
class ISetupQueries {
public:
    virtual ~ISetupQueries() = default;
    // Whether no serial or parallel device of the system stands behind the name.
    virtual bool IsVirtualPort(const std::wstring& portName) = 0;
    // The non-empty "ZymID" of a port device whose "PortName" is portName.
    virtual std::optional<std::wstring> EmulatorId(const std::wstring& portName) = 0;
    // The port configuration library's answers for the port.
    virtual PortConfigAnswer PortConfig(const std::wstring& portName) = 0;
    // A text / integer of the emulator's settings file.
    virtual std::wstring SettingText(const std::wstring& section, const wchar_t* key,
                                     const std::wstring& fallback) = 0;
    virtual int32_t SettingInt(const std::wstring& section, const wchar_t* key) = 0;
    // Is the port connected through the emulator? nullopt: the check failed.
    // Through the communication library (spooler path) ...
    virtual std::optional<bool> ConnectorEnabled() = 0;
    // ... or through the port device's "ZymDM" flag.
    virtual std::optional<bool> DeviceConnected(const std::wstring& systemPortName) = 0;
};

enum class HandOver : uint8_t {
    None,
    SpoolerAndService, // restart the spooler and the port communication service
    AssignmentTool,    // run the port assignment tool
};

enum class Connection : uint8_t { NotAsked, CheckFailed, Connected, NotConnected };

struct SetupPlan {
    uint8_t result = 0;       // Setup's answer: 0 does not apply or failed, 1 otherwise
    bool spoolerPath = false; // the spooler path flag
    std::wstring section;     // the emulator's name for the port
    std::wstring port;        // the port name
    std::wstring systemPort;  // the system's name of a virtual port
    bool journal = false;
    bool coupon = false;
    Connection connection = Connection::NotAsked;
    HandOver handOver = HandOver::None;
};

// Steps 2 to 7 of the set-up for one port of the printer `printerName`.
SetupPlan PlanSetup(const PortFacts& port, const std::wstring& printerName, ISetupQueries& system);

// The leading number of a dotted version ("8.1.0" gives 8, "10" gives 10);
// nullopt when the text does not start with a digit.
std::optional<uint32_t> LeadingVersionNumber(std::wstring_view version);

// Whether the emulator feature is available: on the spooler path always,
// otherwise when the virtual-port driver package's version is above 7 and
// the port is a virtual port (asked only when the version qualifies).
template <typename IsVirtual>
bool EmulatorAvailable(bool spoolerPath, const std::optional<std::wstring>& driverVersion,
                       IsVirtual&& isVirtualPort) {
    if (spoolerPath) return true;
    if (!driverVersion) return false;
    std::optional<uint32_t> major = LeadingVersionNumber(*driverVersion);
    return major && *major > 7 && isVirtualPort();
}

// The command line of the port assignment tool for a system port name:
// "\"TOOL\" -RE1:NAME". nullopt for an empty name, or a name or path that
// would change how the line splits into arguments (quotes, white space,
// control characters).
std::optional<std::wstring> AssignmentToolCommandLine(std::wstring_view toolPath,
                                                      std::wstring_view systemPortName);

} // namespace kq::extools
