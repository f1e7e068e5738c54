#pragma once
// What the engine libraries agree with their callers beyond the export
// signatures of kq/engine_exports.h: result codes, the operation codes carried
// in the first argument of GetCommand, the device document's keys and the
// parser object that GetJOSNParser hands out. docs/engines.md describes every
// export and slot; docs/abi.md the batch-save operations.

#include <cstdint>

#include "kq/engine_exports.h"

namespace kq {

// Results shared by all engine operations that talk to the printer.
inline constexpr int32_t kEngineSuccess = 1;
inline constexpr int32_t kEngineFalse = 0;        // no such key, not supported, not ready
inline constexpr int32_t kEngineBadArgument = -3; // null pointer, buffer too small, unknown code
inline constexpr int32_t kEngineRefused = -6003;  // the printer answered NG
inline constexpr int32_t kEngineOffline = -6004;  // no communication interface (offline file mode)
inline constexpr int32_t kEngineNoDocument = -6005; // device information not loaded
inline constexpr int32_t kEngineFailure = -6006;    // unexpected internal failure (out of memory)
// Plus kDeviceInfoBusy (-6001), kDeviceInfoNoAnswer (-6002), kDeviceInfoLinkLost (-64).

// GetCommand(handle, op, ...) of the device information engine (type 1).
namespace devinfo_op {
// The printer has taken the settings written so far: 1 yes, -6001 not yet
// (busy), -64 link lost (reconnect), -6002 no answer. After a restart it also
// refreshes the document, so "FormatInfo/Type" stops reading "Past".
inline constexpr EngineArg kAccepted = 0x101;
// Stops waiting: leaves a setting mode this engine entered, forgets an
// expected restart. 1.
inline constexpr EngineArg kCancel = 0x102;
// (kApply, 1): the settings are complete and the printer restarts to take
// them; leaves a setting mode this engine entered and marks the document
// "Past" until the printer was seen going down and answering again. When the
// engine had entered no setting mode, nothing was written and no restart is
// expected. (kApply, 0): nothing to restart. 1, or the printer error of
// leaving the mode.
inline constexpr EngineArg kApply = 0x103;
} // namespace devinfo_op

// GetCommand(handle, op, ...) of the customize value engine (type 3).
namespace customize_op {
// The printer is online and answers ordinary requests: 1 ready, 0 not ready
// (offline or busy), -64 link lost, -6002 no answer, -6004 offline mode.
inline constexpr EngineArg kReady = 0x201;
// Ends the wait: leaves a setting mode this engine entered. 1.
inline constexpr EngineArg kRelease = 0x202;
} // namespace customize_op

// The pattern argument of the printer-test engine's test prints (type 10,
// engine slots 4, 7 and 14) that asks the printer for its own test page (its
// identity, settings and character set) instead of lines of digits; the
// lines argument is not used then.
namespace printer_test_op {
inline constexpr EngineArg kTestPage = 0x301;
inline constexpr EngineArg kTestPageWithPattern = 0x302; // and a rolling pattern
} // namespace printer_test_op

// Key under which the backup export stores the command line's device name
// (SetValue / GetValue of the device information engine).
inline constexpr const char* kDeviceInfoBackupNameKey = "Setting/Backup/DeviceName";

// "FormatInfo/Type" while the document predates a pending restart.
inline constexpr const char* kFormatTypePast = "Past";
inline constexpr const char* kFormatTypeCurrent = "Current";

// GetJOSNParser(handle, out, 0): out is the address of a pointer that receives
// this object, owned by the engine instance (valid until Finalize). Its
// operations read the device document as GetValueLength/GetValue do.
class IDeviceJsonParser {
public:
    // Slot 0: the text at a slash-separated path into buffer (terminated when
    // it fits with its zero): 1, 0 no such text, -3 bad argument or too small,
    // -6005 not loaded.
    virtual int32_t GetText(const char* path, char* buffer, int32_t capacity) = 0;
    // Slot 1: the text's length in bytes; same results.
    virtual int32_t GetTextLength(const char* path, int32_t* length) = 0;

protected:
    ~IDeviceJsonParser() = default;
};

} // namespace kq
