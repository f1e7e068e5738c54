#pragma once
// The add-port dialog's proof that a port reaches a printer of a supported
// model (window-free; the dialog runs it on a worker thread):
//   1. communication test without opening (connection manager TestPort);
//   2. the model store works with the application's model;
//   3. a descriptor whose printer name is a supported model is accepted;
//   4. otherwise the port is selected and opened with the validation's
//      figures (the port opener), the printer's model name read (connection
//      manager GetProductName with reload), the port closed, and the device
//      information that read left behind unloaded again, so that choosing
//      another printer afterwards loads its own;
//   5. a supported name read is written into the descriptor.

#include "comm/port_opener.h"
#include "engines/device_info_wait.h"
#include "kq/port_descriptor.h"

namespace kq {

class IAppInfo;
class IConnectionManager;
class IEngineManager;
class IModelInfoManager;

namespace ports {

enum class Validation {
    Ok,          // the descriptor is proven (and may carry the name read)
    NoPrinter,   // the port does not reach a printer, or its name could not be read
    Unsupported, // the printer's model is not one this installation supports
};

struct ValidationServices {
    IConnectionManager* connection = nullptr; // required
    IModelInfoManager* model = nullptr;
    IAppInfo* appInfo = nullptr;
    IEngineManager* engines = nullptr; // for unloading the device information read
};

// Runs the sequence on `port`; on Ok `port` is the proven descriptor.
Validation ValidatePort(const ValidationServices& services, PortDescriptor& port);

// The figures the validation gives the port opener: close first, select the
// tested port (stopping on failure), up to ten opens in mode 1 without pause,
// no initialising.
PortOpenRule ValidationOpenRule();

// The figures of the device-information wait when the validation reads the
// printer's name (the application hands them to the connection manager's
// product-name read): Load again every 500 ms while the printer is busy, for
// at most 10 s.
DeviceInfoWaitRule ValidationNameWaitRule();

} // namespace ports
} // namespace kq
