#pragma once
// The tool context of the command emulator: the paths of the emulator's and
// the port tools' files, and the set-up that the printer information read
// runs for the connected printer. Setup finds the emulator's settings section
// for the port, reads whether journal or coupon printing is on there and,
// when it is and the port is not connected through the emulator yet, hands
// the port over and reopens it. IsAvailable tells whether the emulator
// feature exists for this printer.
//
// Window-free and blocking (up to about two minutes in the worst case, every
// wait bounded): run it on a worker thread, never on the GUI thread.

#include <cstdint>
#include <optional>
#include <string>

#include "base/clock.h"
#include "comm/kqc.h"
#include "extools/assignment_tool.h"
#include "extools/driver_package.h"
#include "extools/hand_over.h"
#include "extools/port_devices.h"
#include "extools/service_control.h"
#include "extools/setup_plan.h"
#include "extools/state_event.h"
#include "extools/tool_paths.h"
#include "kq/app_data.h"
#include "select/port_sources.h"

namespace kq::extools {

// What the tool context asks and drives; the defaults are the system's.
// Tests give their own registry keys, device query, services and clock.
struct ToolSystem {
    std::wstring portDevicesKey = kPortDevicesKey;
    std::wstring driverPackageKey = kDriverPackageKey;
    select::DosDeviceQuery dosDevices = select::SystemDosDeviceQuery();
    const wchar_t* stateEventName = kStateEventName;
    IServiceManager* services = nullptr; // null: the system's
    IToolRunner* tool = nullptr;         // null: CreateProcessW
    Clock* clock = nullptr;              // null: the system clock
};

class CExternalTools {
public:
    // The paths under the system's folders; makes the emulator's settings
    // folders and the work folder when missing.
    explicit CExternalTools(const std::wstring& workFolder);
    CExternalTools(ToolPaths paths, ToolSystem system);

    CExternalTools(const CExternalTools&) = delete;
    CExternalTools& operator=(const CExternalTools&) = delete;

    // 0 when the emulator procedure does not apply or failed, 1 otherwise.
    // The paper size and resolution are taken for the callers' sake and not
    // used. The descriptor is completed by the reopen (KQC_GetPort).
    uint8_t Setup(KQC* binding, const wchar_t* printerName, PortDescriptor* port, int32_t paperSize,
                  int32_t resolution);

    // The spooler path flag of the last Setup, or the virtual-port driver
    // package above version 7 and a virtual port.
    bool IsAvailable();

    // Brings the service `name` to state kServiceRunning (0) or kServiceStopped (1).
    bool ServiceControl(int state, const std::wstring& name);

    const ToolPaths& Paths() const noexcept { return paths_; }
    const SetupPlan& Plan() const noexcept { return plan_; }
    // The last hand-over, when Setup made one.
    const std::optional<HandOverReport>& LastHandOver() const noexcept { return handOver_; }
    const std::wstring& PrinterName() const noexcept { return printerName_; }

private:
    Clock& TheClock() const { return system_.clock ? *system_.clock : SystemClock(); }
    IServiceManager& Services() const {
        return system_.services ? *system_.services : SystemServices();
    }

    ToolPaths paths_;
    ToolSystem system_;
    SystemToolRunner systemTool_;
    SystemStateEvent stateEvent_;
    PortDescriptor* port_ = nullptr;
    std::wstring printerName_;
    SetupPlan plan_;
    std::optional<HandOverReport> handOver_;
};

// The port-connector flag of the printer information read: Setup for the
// record's selected port (printer name at byte 2092 of its descriptor, the
// record's paper size and resolution), then 1 when it answered 1 and the
// emulator feature is available, else 0.
int32_t PortConnectorFlag(AppData& record, KQC* binding, ToolSystem system = {});
// The same with the record's own binding (the shell's CKQCEx behind record.comm).
int32_t PortConnectorFlag(AppData& record);

} // namespace kq::extools
