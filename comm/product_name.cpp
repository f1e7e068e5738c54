/*
 * Implements the engine-backed name sources. Each read borrows an engine from the registry through
 * HeldEngine, which releases it when the read returns. Text is produced only when the engine
 * answered 1. Engine text lands in a zeroed buffer one byte longer than the size the engine is
 * given.
 */
#include "comm/product_name.h"

#include <cstring>

#include "base/text.h"

namespace kq {

namespace {

constexpr int32_t kNameBufferSize = 260;

// Holds one engine from the registry for the length of a scope.
template <class T> class HeldEngine {
public:
    HeldEngine(IEngineManager* registry, int32_t type) : registry_(registry), type_(type) {
        void* p = nullptr;
        // engine_ stays null when the registry is null or GetEngine fails, and the destructor
        // releases only an engine that was obtained.
        if (registry_ && registry_->GetEngine(type_, &p) == kEngineOk) engine_ = static_cast<T*>(p);
    }
    ~HeldEngine() {
        if (engine_) registry_->ReleaseEngine(type_);
    }
    HeldEngine(const HeldEngine&) = delete;
    HeldEngine& operator=(const HeldEngine&) = delete;
    T* operator->() const { return engine_; }
    T* get() const { return engine_; }
    explicit operator bool() const { return engine_ != nullptr; }

private:
    IEngineManager* registry_;
    int32_t type_;
    T* engine_ = nullptr;
};

// A buffer one larger than the engines are told, so that the text read is
// always terminated.
struct NameBuffer {
    char text[kNameBufferSize + 1] = {};
};

} // namespace

std::optional<int32_t> CEngineProductNameSources::DleDc4() {
    int32_t value = 0;
    char option[64] = {};
    // A null model or a failed lookup gives nullopt; the option text is filled but not used here.
    if (!model_ || !model_->GetIntByCode(model_code::kDleDc4, &value, option, sizeof option))
        return std::nullopt;
    return value;
}

bool CEngineProductNameSources::IsSupported(uint32_t code) {
    return model_ && model_->IsSupported(code);
}

bool CEngineProductNameSources::NameFromDeviceInfo(bool reload, std::string& utf8) {
    HeldEngine<IDeviceInfoManager> engine(engines_, kEngineDeviceInfo);
    if (!engine) return false;
    if (reload) engine->Unload();
    // When the engine is not loaded, the injected load_ replaces the engine's own Load, and either
    // one must answer 1.
    if (!engine->IsLoad() && (load_ ? load_(*engine.get()) : engine->Load()) != 1) return false;
    NameBuffer name;
    // ProductName is read only when TypeName did not answer 1.
    if (engine->GetValue("PrinterSpec/Product/TypeName", name.text, kNameBufferSize) != 1 &&
        engine->GetValue("PrinterSpec/Product/ProductName", name.text, kNameBufferSize) != 1)
        return false;
    utf8 = name.text;
    return true;
}

bool CEngineProductNameSources::NameFromCheckCommand(std::string& utf8) {
    HeldEngine<ICustomizeValueManager> engine(engines_, kEngineCustomizeValue);
    if (!engine || !model_) return false;
    int32_t number = 0;
    char option[64] = {};
    if (!model_->GetIntByCode(model_code::kCheckCommand, &number, option, sizeof option))
        return false;
    // When the option text equals "98", the command number is checked with IsSupportSP instead of
    // IsSupport.
    const bool sp = std::strcmp(option, "98") == 0;
    if ((sp ? engine->IsSupportSP(number) : engine->IsSupport(number)) != 1) return false;
    // The result is the application's model name converted from wide text to UTF-8, not text read
    // from the printer.
    utf8 = WideToUtf8(modelName_);
    return true;
}

bool CEngineProductNameSources::NameFromRealtime(std::string& utf8) {
    HeldEngine<IRealTimeCmdManager> engine(engines_, kEngineRealTimeCmd);
    if (!engine) return false;
    NameBuffer name;
    // The engine is told 260 bytes, while the buffer has 261, so the last byte stays zero.
    if (engine->Op6(kRealTimeProductName, reinterpret_cast<EngineArg>(name.text),
                    kNameBufferSize) != 1)
        return false;
    utf8 = name.text;
    return true;
}

} // namespace kq
