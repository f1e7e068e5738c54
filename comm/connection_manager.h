#pragma once
// The application's one connection to the printer: owns the communication
// binding and wraps the port life cycle in operations with fixed call orders
// and retry counts. Mirrors only what it did itself (open, initialized).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comm/kqc.h"

namespace kq {

class IRequestApp;
class IDeviceInfoManager;

// How the product-name query loads the device information when it reads the
// name from it: the engine's answer, 1 when loaded. Unset: one Load.
using DeviceInfoLoad = std::function<int32_t(IDeviceInfoManager& engine)>;

// What the product-name query needs from the rest of the application: the
// model information and the engines. The manager takes them from the
// application's services (SetRequestApp); tests may give their own.
class IProductNameSources {
public:
    virtual ~IProductNameSources() = default;
    virtual bool HasModelInfo() = 0;
    // ModelName/DLE_DC4 (query code 0x00010001); nullopt when the model lacks it.
    virtual std::optional<int32_t> DleDc4() = 0;
    // The model supports the given query code group (0x00000300: device information).
    virtual bool IsSupported(uint32_t code) = 0;
    // Device information engine: unload first when reload is set, load when not loaded,
    // read TypeName, else ProductName. True with the UTF-8 text when one read gave 1.
    virtual bool NameFromDeviceInfo(bool reload, std::string& utf8) = 0;
    // Customize-value engine check of DeviceInfo/CheckCommand; true with the model name
    // of the application information when the printer supports the command.
    virtual bool NameFromCheckCommand(std::string& utf8) = 0;
    // Real-time command engine, request 102 into a 260-byte buffer; true on result 1.
    virtual bool NameFromRealtime(std::string& utf8) = 0;
};

inline constexpr uint32_t kQueryDleDc4 = 0x00010001;
inline constexpr uint32_t kQueryDeviceInfoGroup = 0x00000300;
inline constexpr int kOpenAttempts = 10;

class IConnectionManager {
public:
    virtual ~IConnectionManager() = default;                                // 0
    virtual KQResult TestPort(PortDescriptor* port, bool open) = 0;         // 1
    virtual KQResult SelectAndOpen(PortDescriptor* port, int32_t mode) = 0; // 2
    virtual KQResult Disconnect() = 0;                                      // 3
    virtual KQResult OpenPort(int32_t mode) = 0;                            // 4
    virtual KQResult ClosePort() = 0;                                       // 5
    virtual bool GetProductName(std::wstring& out, bool reload) = 0;        // 6
    virtual KQC* GetComm() = 0;                                             // 7
    virtual bool IsInitialized() = 0;                                       // 8
    virtual bool IsOpen() = 0;                                              // 9
};

class CConnectionManager : public IConnectionManager {
public:
    explicit CConnectionManager(const wchar_t* libraryName = kKqCommLibrary);
    ~CConnectionManager() override;

    KQResult TestPort(PortDescriptor* port, bool open) override;
    KQResult SelectAndOpen(PortDescriptor* port, int32_t mode) override;
    KQResult Disconnect() override;
    KQResult OpenPort(int32_t mode) override;
    KQResult ClosePort() override;
    bool GetProductName(std::wstring& out, bool reload) override;
    KQC* GetComm() override { return &comm_; }
    bool IsInitialized() override { return initialized_; }
    bool IsOpen() override { return open_; }

    CKQCEx& Binding() noexcept { return comm_; }
    // The application's services: model information (6), engine registry (4)
    // and application information (5), asked anew at every product-name query.
    void SetRequestApp(IRequestApp* app) noexcept { app_ = app; }
    // Replaces the services' sources (tests); null returns to the services.
    void SetProductNameSources(IProductNameSources* sources) noexcept { sources_ = sources; }
    // How the services' sources load the device information (the application
    // gives the device-information wait with the figures of the name read).
    void SetDeviceInfoLoad(DeviceInfoLoad load) { deviceInfoLoad_ = std::move(load); }

private:
    bool ProductName(IProductNameSources& sources, std::wstring& out, bool reload);

    CKQCEx comm_;
    bool initialized_ = false;
    bool open_ = false;
    IRequestApp* app_ = nullptr;
    IProductNameSources* sources_ = nullptr;
    DeviceInfoLoad deviceInfoLoad_;
};

} // namespace kq
