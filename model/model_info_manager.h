#pragma once
// CModelInfoManager: the model in use with its chain of base models. A model
// file may name a base model (the "opt" of "ModelName") that supplies every
// setting it does not state itself; the first file of the chain that has a
// setting wins.
//
// No lock: loading happens on the GUI thread, queries come from any thread
// while no load is in progress.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kq/model_info_manager.h"
#include "model/model_info.h"

class CModelInfoManager final : public kq::IModelInfoManager {
public:
    CModelInfoManager() = default;
    ~CModelInfoManager() override = default;
    CModelInfoManager(const CModelInfoManager&) = delete;
    CModelInfoManager& operator=(const CModelInfoManager&) = delete;

    bool GetValueByPath(const char* path, char* value, std::uint32_t valueCap, char* option,
                        std::uint32_t optionCap) override;
    bool GetIntByCode(std::uint32_t code, std::int32_t* value, char* option,
                      std::uint32_t optionCap) override;
    bool GetValueByCodeW(std::uint32_t code, wchar_t* value, std::uint32_t valueCap,
                         wchar_t* option, std::uint32_t optionCap) override;
    bool GetValueByCode(std::uint32_t code, char* value, std::uint32_t valueCap, char* option,
                        std::uint32_t optionCap) override;
    bool IsSupported(std::uint32_t code) override;
    bool HasPath(const char* path) override;

    bool LoadModel(const wchar_t* modelId) override;
    bool IsModelAvailable(const wchar_t* modelId) override;
    bool GetPathValue(const char* path, std::string& value, std::string* option) override;
    bool GetCodeValue(std::uint32_t code, std::string& value, std::string* option) override;
    void SetFolder(const wchar_t* folder) override;
    bool LoadModelChain(const char* modelId) override;
    bool EnumerateModels(std::vector<std::string>& ids) override;

    // Id of the model in use; empty while nothing is loaded.
    const std::string& ModelId() const { return modelId_; }

private:
    // Asks the files of the chain in order until ask answers true.
    template <typename Ask> bool WalkChain(Ask ask);
    void Forget();

    std::string modelId_;
    std::wstring folder_;
    std::map<std::string, std::unique_ptr<CModelInfo>> models_;
    // The files of the chain in the order they are asked, resolved once when the chain loads.
    std::vector<CModelInfo*> chain_;
};
