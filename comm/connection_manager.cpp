#include "comm/connection_manager.h"

#include "base/text.h"

namespace kq {

CConnectionManager::CConnectionManager(const wchar_t* libraryName) : comm_(libraryName) {}

CConnectionManager::~CConnectionManager() = default;

KQResult CConnectionManager::TestPort(PortDescriptor* port, bool open) {
    if (!comm_.IsLoaded()) return kKqcNotLoaded;
    KQResult r = comm_.KQC_CommunicationTest(port);
    if (r != kKqcOk) return r;
    comm_.KQC_GetPort(port);
    // A test that opens uses mode 0, not the interactive mode 1.
    return open ? SelectAndOpen(port, 0) : kKqcOk;
}

KQResult CConnectionManager::SelectAndOpen(PortDescriptor* port, int32_t mode) {
    initialized_ = false;
    if (port && comm_.IsLoaded()) comm_.KQC_SetPort(port);
    // The library completes the current port even when no new one was given.
    if (comm_.IsLoaded()) comm_.KQC_GetPort(port);
    KQResult r = OpenPort(mode);
    if (r != kKqcOk) return r;
    if (!comm_.IsLoaded()) return kKqcNotLoaded;
    r = comm_.KQC_Initialize();
    if (r == kKqcOk) initialized_ = true;
    return r;
}

KQResult CConnectionManager::OpenPort(int32_t mode) {
    ClosePort();
    KQResult r = kKqcNotLoaded;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        r = comm_.KQC_Open(mode);
        if (r == kKqcOk) {
            open_ = true;
            return kKqcOk;
        }
        if (!comm_.IsLoaded()) break;
    }
    return r;
}

KQResult CConnectionManager::ClosePort() {
    KQResult r = comm_.KQC_Close();
    open_ = false;
    return r;
}

KQResult CConnectionManager::Disconnect() {
    ClosePort();
    KQResult r = comm_.KQC_Terminate();
    initialized_ = false;
    return r;
}

bool CConnectionManager::GetProductName(std::wstring& out, bool reload) {
    out.clear();
    if (!sources_ || !sources_->HasModelInfo()) return false;
    std::string name;
    bool ok = false;
    std::optional<int32_t> dle = sources_->DleDc4();
    if (dle && *dle == 0) {
        ok = sources_->IsSupported(kQueryDeviceInfoGroup)
                 ? sources_->NameFromDeviceInfo(reload, name)
                 : sources_->NameFromCheckCommand(name);
    } else {
        ok = sources_->NameFromRealtime(name);
    }
    if (ok) out = Utf8ToWide(name);
    return ok;
}

} // namespace kq
