#pragma once
// The three ways of reading the connected printer's product name, over the
// model information and the engine registry: the device information engine,
// the customize value engine's check of the model's check command, or the
// real-time command engine. The connection manager picks the way.

#include <functional>
#include <string>

#include "comm/connection_manager.h"
#include "kq/engine_managers.h"
#include "kq/model_info.h"

namespace kq {

class CEngineProductNameSources : public IProductNameSources {
public:
    // How the device information is loaded when the name is read from it:
    // 1 when loaded. The default asks Load once; the application gives the
    // device-information wait with the name read's figures.
    using DeviceInfoLoad = kq::DeviceInfoLoad;

    // modelName: the application information's model name (UTF-16).
    CEngineProductNameSources(IModelInfo* model, IEngineManager* engines, std::wstring modelName)
        : model_(model), engines_(engines), modelName_(std::move(modelName)) {}

    bool HasModelInfo() override { return model_ != nullptr; }
    std::optional<int32_t> DleDc4() override;
    bool IsSupported(uint32_t code) override;
    bool NameFromDeviceInfo(bool reload, std::string& utf8) override;
    bool NameFromCheckCommand(std::string& utf8) override;
    bool NameFromRealtime(std::string& utf8) override;

    void SetDeviceInfoLoad(DeviceInfoLoad load) { load_ = std::move(load); }

private:
    IModelInfo* model_;
    IEngineManager* engines_;
    std::wstring modelName_;
    DeviceInfoLoad load_;
};

} // namespace kq
