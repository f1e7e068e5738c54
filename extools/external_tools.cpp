/*
 * Implements the tool context. Setup gathers the port's facts and asks PlanSetup what to do,
 * through a SystemQueries built just for that call. When the plan asks for a hand-over, Setup runs
 * the spooler or tool variant with the system parts or the ToolSystem substitutes. plan_ and port_
 * outlive Setup, and IsAvailable reads them, so it reflects the last Setup. PortConnectorFlag
 * chains both for an AppData record.
 */
#include "extools/external_tools.h"

#include <windows.h>

#include "base/bounded.h"
#include "base/profile.h"
#include "extools/port_config.h"

namespace kq::extools {

namespace {

// The set-up's questions, answered by the system and the communication library.
class SystemQueries final : public ISetupQueries {
public:
    // The emulator's settings as they are at this set-up: the operator's set-up tool may
    // have changed them since the last one.
    SystemQueries(KQC& comm, const ToolPaths& paths, const ToolSystem& system)
        : comm_(comm), paths_(paths), system_(system), devices_(system.portDevicesKey) {
        FlushProfile(paths_.parserSettings);
    }

    bool IsVirtualPort(const std::wstring& portName) override {
        return select::IsVirtualPort(portName, system_.dosDevices);
    }
    std::optional<std::wstring> EmulatorId(const std::wstring& portName) override {
        return devices_.EmulatorId(portName);
    }
    PortConfigAnswer PortConfig(const std::wstring& portName) override {
        return QueryPortConfig(paths_.portConfigLibrary, portName);
    }
    std::wstring SettingText(const std::wstring& section, const wchar_t* key,
                             const std::wstring& fallback) override {
        // GetPrivateProfileStringW copies at most kFieldChars - 1 characters plus the terminator.
        // It gives the fallback when the section or key is missing.
        wchar_t text[kFieldChars] = {};
        ::GetPrivateProfileStringW(section.c_str(), key, fallback.c_str(), text, kFieldChars,
                                   paths_.parserSettings.c_str());
        return text;
    }
    int32_t SettingInt(const std::wstring& section, const wchar_t* key) override {
        // A missing key, or one that is not a number, reads as 0.
        return static_cast<int32_t>(
            ::GetPrivateProfileIntW(section.c_str(), key, 0, paths_.parserSettings.c_str()));
    }
    std::optional<bool> ConnectorEnabled() override {
        int32_t enabled = 0;
        // A failed library call yields nullopt, kept apart from a disabled connector; only the
        // value 1 counts as enabled.
        if (comm_.KQC_IsPortConnectorEnabled(&enabled) != kKqcOk) return std::nullopt;
        return enabled == 1;
    }
    std::optional<bool> DeviceConnected(const std::wstring& systemPortName) override {
        return devices_.IsConnected(systemPortName);
    }

private:
    KQC& comm_;
    const ToolPaths& paths_;
    const ToolSystem& system_;
    PortDevices devices_;
};

PortFacts FactsOf(const PortDescriptor& port) {
    PortFacts facts;
    facts.interfaceName = FixedText(port.interfaceName);
    facts.portName = FixedText(port.portName);
    facts.devicePath = FixedText(port.devicePath);
    facts.instancePath = FixedText(port.instancePath);
    facts.sectionOverride = FixedText(port.sectionName);
    facts.fromPortText = port.fromPortText;
    facts.origin = port.origin;
    return facts;
}

} // namespace

CExternalTools::CExternalTools(const std::wstring& workFolder)
    : CExternalTools(PrepareToolPaths(workFolder), ToolSystem{}) {}

// stateEvent_ reads system_.stateEventName. This works only because system_ is declared, and
// therefore initialised, before stateEvent_.
CExternalTools::CExternalTools(ToolPaths paths, ToolSystem system)
    : paths_(std::move(paths)), system_(std::move(system)), stateEvent_(system_.stateEventName) {}

uint8_t CExternalTools::Setup(KQC* binding, const wchar_t* printerName, PortDescriptor* port,
                              int32_t /*paperSize*/, int32_t /*resolution*/) {
    // Cleared first, so that an early return leaves no plan or report from an earlier Setup for
    // IsAvailable or LastHandOver to see.
    plan_ = SetupPlan{};
    handOver_.reset();
    if (!binding || !printerName || !port) return 0;
    port_ = port;
    printerName_ = CutToField(printerName);

    SystemQueries queries(*binding, paths_, system_);
    plan_ = PlanSetup(FactsOf(*port), printerName_, queries);
    // With no hand-over the port is left as it is, and the planner's result is returned unchanged.
    if (plan_.handOver == HandOver::None) return plan_.result;

    // Falls back to the member systemTool_ when ToolSystem gives no runner. The services and clock
    // likewise fall back to the system's.
    HandOverSystem handOver{Services(), stateEvent_, system_.tool ? *system_.tool : systemTool_,
                            TheClock()};
    if (plan_.handOver == HandOver::SpoolerAndService)
        handOver_ = HandOverBySpooler(*binding, port, handOver);
    else
        handOver_ =
            HandOverByTool(*binding, port, paths_.assignmentTool, plan_.systemPort, handOver);
    return plan_.result;
}

bool CExternalTools::IsAvailable() {
    std::optional<std::wstring> version;
    // The registry is read only when the last Setup set no spooler path flag; otherwise version
    // stays empty.
    if (!plan_.spoolerPath) {
        if (std::optional<DriverPackage> package = ReadDriverPackage(system_.driverPackageKey))
            version = std::move(package->displayVersion);
    }
    // The virtual-port check is passed as a callable, and it answers false while no Setup has
    // stored a port.
    return EmulatorAvailable(plan_.spoolerPath, version, [this] {
        return port_ &&
               select::IsVirtualPort(std::wstring(FixedText(port_->portName)), system_.dosDevices);
    });
}

bool CExternalTools::ServiceControl(int state, const std::wstring& name) {
    return extools::ServiceControl(Services(), state, name, TheClock());
}

int32_t PortConnectorFlag(AppData& record, KQC* binding, ToolSystem system) {
    CExternalTools tools(PrepareToolPaths(std::wstring(FixedText(record.workFolder))),
                         std::move(system));
    PortDescriptor& port = record.selected.port;
    const std::wstring printerName(FixedText(port.printerName));
    const uint8_t result =
        tools.Setup(binding, printerName.c_str(), &port, record.paperSize, record.resolution);
    // Because of &&, IsAvailable runs only when Setup answered 1. For example, Setup 1 with
    // IsAvailable false gives 0.
    return result == 1 && tools.IsAvailable() ? 1 : 0;
}

int32_t PortConnectorFlag(AppData& record) {
    // dynamic_cast yields null when record.comm is not a KQC. Setup then returns 0, so the flag is
    // 0.
    return PortConnectorFlag(record, dynamic_cast<KQC*>(record.comm));
}

} // namespace kq::extools
