#pragma once
// The service interface of the application object: the main frame, the
// setting views and the plug-ins reach every application service through it.
// Slot order is a binary contract (slot 0: destructor, two entries under GCC).

#include <cstdint>

namespace kq {

// Service types of GetService. Every object handed out is owned by the
// application object and lives as long as it does.
enum ServiceType : uint32_t {
    kServiceComm = 1,         // IKQCommEx*, null in offline file mode or without a binding
    kServiceCommandLine = 2,  // ICommandLineInfo*
    kServiceMessageBox = 3,   // IMessageBox*
    kServiceEngines = 4,      // IEngineManager*
    kServiceAppInfo = 5,      // IAppInfo*
    kServiceModelInfo = 6,    // IModelInfoManager*
    kServiceModelInfo2 = 7,   // the same object as type 6
    kServicePluginData = 8,   // IPluginDataMgr*
    kServiceSelectedPort = 9, // SelectedPort* inside the application data record
    kServiceLocalize = 10,    // ILocalizeManager*
    kServiceConnection = 11,  // IConnectionManager*
    kServiceRequestApp = 12,  // IRequestApp*
};

class IRequestApp {
public:
    virtual ~IRequestApp() = default;
    // Stores the service in *out (nothing when out is null) and returns 0; an
    // unknown type returns 0 and leaves *out as it was.
    virtual int32_t GetService(uint32_t type, void** out) = 0;
    // Reserved: does nothing and returns 0.
    virtual int32_t Reserved(intptr_t a, intptr_t b) = 0;
};

} // namespace kq
