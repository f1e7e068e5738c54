#pragma once
// IModelInfoManager: the model information store as the shell drives it
// (service type 6 of IRequestApp). Plug-ins use only the IModelInfo slots.
//
// Slot order continues that of IModelInfo: declare nothing in between, add
// nothing. Slots 9, 10, 12 and 13 take library strings and are called only
// from inside the shell, which is built as one module.

#include <cstdint>
#include <string>
#include <vector>

#include "kq/model_info.h"

namespace kq {

class IModelInfoManager : public IModelInfo {
protected:
    ~IModelInfoManager() override = default;

public:
    // Loads the model and its chain of base models; UTF-16 id.
    virtual bool LoadModel(const wchar_t* modelId) = 0; // 7
    // The id is, exactly, one of those EnumerateModels lists.
    virtual bool IsModelAvailable(const wchar_t* modelId) = 0; // 8
    virtual bool GetPathValue(const char* path, std::string& value,
                              std::string* option) = 0; // 9
    virtual bool GetCodeValue(std::uint32_t code, std::string& value,
                              std::string* option) = 0; // 10
    // Folder of the model files (the application folder).
    virtual void SetFolder(const wchar_t* folder) = 0;               // 11
    virtual bool LoadModelChain(const char* modelId) = 0;            // 12
    virtual bool EnumerateModels(std::vector<std::string>& ids) = 0; // 13
};

} // namespace kq
