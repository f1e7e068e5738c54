/*
 * Implements the connection manager on top of the CKQCEx binding it owns. The port operations hand
 * the binding to OpenPortByRule with a rule built by ManagerRule, then record from the outcome
 * whether the port is open and initialised. ClosePort and Disconnect clear those flags after
 * calling the library, whatever it answers. GetProductName takes its sources either from the test
 * replacement or from the application's services, then ProductName picks one of three name reads
 * by the model's DLE/DC4 value.
 */
#include "comm/connection_manager.h"

#include "base/text.h"
#include "comm/port_opener.h"
#include "comm/product_name.h"
#include "kq/app_info.h"
#include "kq/model_info_manager.h"
#include "kq/request_app.h"

namespace kq {

CConnectionManager::CConnectionManager(const wchar_t* libraryName) : comm_(libraryName) {}

CConnectionManager::~CConnectionManager() = default;

KQResult CConnectionManager::TestPort(PortDescriptor* port, bool open) {
    // An unloaded binding answers kKqcNotLoaded before the port is touched. After a successful
    // test, KQC_GetPort refreshes the descriptor without its result being examined, and only then
    // is the port opened.
    if (!comm_.IsLoaded()) return kKqcNotLoaded;
    KQResult r = comm_.KQC_CommunicationTest(port);
    if (r != kKqcOk) return r;
    comm_.KQC_GetPort(port);
    // A test that opens uses mode 0, not the interactive mode 1.
    return open ? SelectAndOpen(port, 0) : kKqcOk;
}

namespace {

// Select (results not examined), close, then up to ten opens without pause;
// 0 is the only open answer and the library's codes are passed on.
PortOpenRule ManagerRule(int32_t mode, bool select) {
    PortOpenRule rule;
    rule.close = PortClose::BeforeOpen;
    rule.select = select ? PortSelect::IgnoreResults : PortSelect::Skip;
    rule.openMode = mode;
    rule.attempts = kOpenAttempts;
    rule.pauseMs = 0;
    // With select set, the rule also initialises, so SelectAndOpen runs select, close, open and
    // initialise, while OpenPort only closes and opens the current port.
    rule.initialize = select;
    return rule;
}

} // namespace

KQResult CConnectionManager::SelectAndOpen(PortDescriptor* port, int32_t mode) {
    // Both flags are cleared first, so a failure at any stage leaves them false. open_ is true
    // once KQC_Open was accepted, even if initialising then failed; initialized_ is true only when
    // the sequence reached Done.
    initialized_ = false;
    open_ = false;
    const PortOpenOutcome out = OpenPortByRule(comm_, port, ManagerRule(mode, true));
    open_ = out.Opened();
    initialized_ = out.stage == PortOpenStage::Done;
    return out.result;
}

KQResult CConnectionManager::OpenPort(int32_t mode) {
    // initialized_ is left as it was, because this rule does not initialise.
    open_ = false;
    const PortOpenOutcome out = OpenPortByRule(comm_, nullptr, ManagerRule(mode, false));
    open_ = out.Opened();
    return out.result;
}

KQResult CConnectionManager::ClosePort() {
    KQResult r = comm_.KQC_Close();
    open_ = false;
    return r;
}

KQResult CConnectionManager::Disconnect() {
    // The close result is dropped, so the caller sees only KQC_Terminate's answer.
    ClosePort();
    KQResult r = comm_.KQC_Terminate();
    initialized_ = false;
    return r;
}

bool CConnectionManager::GetProductName(std::wstring& out, bool reload) {
    out.clear();
    // Test sources bypass the services entirely, so deviceInfoLoad_ is not applied to them.
    if (sources_) return ProductName(*sources_, out, reload);
    if (!app_) return false;
    void* model = nullptr;
    void* engines = nullptr;
    void* appInfo = nullptr;
    app_->GetService(kServiceModelInfo, &model);
    app_->GetService(kServiceEngines, &engines);
    app_->GetService(kServiceAppInfo, &appInfo);
    const wchar_t* modelName = appInfo ? static_cast<IAppInfo*>(appInfo)->GetModelName() : nullptr;
    // The model pointer is cast to IModelInfoManager before IModelInfo, so the base-class
    // conversion is applied; a missing model name becomes an empty string.
    CEngineProductNameSources sources(
        static_cast<IModelInfo*>(static_cast<IModelInfoManager*>(model)),
        static_cast<IEngineManager*>(engines), modelName ? modelName : L"");
    sources.SetDeviceInfoLoad(deviceInfoLoad_);
    return ProductName(sources, out, reload);
}

bool CConnectionManager::ProductName(IProductNameSources& sources, std::wstring& out, bool reload) {
    if (!sources.HasModelInfo()) return false;
    std::string name;
    bool ok = false;
    std::optional<int32_t> dle = sources.DleDc4();
    // A value of exactly 0 chooses the device-information or check-command read; nullopt or any
    // other value falls to the real-time command. For example, 0 on a model supporting group 0x300
    // reads the name from the device-information engine.
    if (dle && *dle == 0) {
        ok = sources.IsSupported(kQueryDeviceInfoGroup) ? sources.NameFromDeviceInfo(reload, name)
                                                        : sources.NameFromCheckCommand(name);
    } else {
        ok = sources.NameFromRealtime(name);
    }
    // On failure out stays as it was, which GetProductName has already cleared.
    if (ok) out = Utf8ToWide(name);
    return ok;
}

} // namespace kq
