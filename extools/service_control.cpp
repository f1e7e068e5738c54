/*
 * Drives a service to running or stopped through the IServiceManager seam. ServiceControl opens
 * the service and returns at once when it is already in the wanted state. Otherwise it hands a
 * start or stop request to Drive, which repeats the request and polls the state against a Clock.
 * SystemManager and SystemService are the real implementation over the service control manager,
 * and each opened service keeps its manager handle open alongside it.
 */
#include "extools/service_control.h"

#include "base/win_handles.h"

namespace kq::extools {

namespace {

class SystemService final : public IService {
public:
    SystemService(ServiceHandle manager, ServiceHandle service)
        : manager_(std::move(manager)), service_(std::move(service)) {}

    DWORD State() override {
        SERVICE_STATUS status{};
        // A failed query gives 0, which matches none of the states Drive passes in, so a Drive in
        // progress ends with false.
        return ::QueryServiceStatus(service_.get(), &status) ? status.dwCurrentState : 0;
    }
    void SendStop() override {
        SERVICE_STATUS status{};
        ::ControlService(service_.get(), SERVICE_CONTROL_STOP, &status);
    }
    void Start() override { ::StartServiceW(service_.get(), 0, nullptr); }

private:
    ServiceHandle manager_;
    ServiceHandle service_;
};

class SystemManager final : public IServiceManager {
public:
    std::unique_ptr<IService> Open(const std::wstring& name) override {
        ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!manager) return nullptr;
        ServiceHandle service(::OpenServiceW(manager.get(), name.c_str(),
                                             SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP));
        if (!service) return nullptr;
        return std::make_unique<SystemService>(std::move(manager), std::move(service));
    }
};

// Requests the change, then polls: `done` ends it with true, `again` asks
// once more, `pending` waits on; anything else, or the time limit, is false.
bool Drive(IService& service, DWORD done, DWORD again, DWORD pending, void (IService::*request)(),
           Clock& clock) {
    const uint64_t start = clock.NowMs();
    (service.*request)();
    // The first sleep comes before the first read, and done is checked before the limit. On a
    // clock that moves only by the sleeps, the read at 20 500 ms is the last, and it still counts
    // when it shows done.
    for (;;) {
        clock.SleepMs(kServicePollMs);
        const DWORD state = service.State();
        if (state == done) return true;
        if (clock.NowMs() - start > kServiceLimitMs) return false;
        if (state == again)
            (service.*request)();
        else if (state != pending)
            return false;
    }
}

} // namespace

IServiceManager& SystemServices() {
    static SystemManager manager;
    return manager;
}

bool ServiceControl(IServiceManager& services, int wanted, const std::wstring& name, Clock& clock) {
    if (wanted != kServiceRunning && wanted != kServiceStopped) return false;
    std::unique_ptr<IService> service = services.Open(name);
    if (!service) return false;
    // A pending or any other state at this point falls through to false below; nothing waits for
    // it to settle.
    const DWORD state = service->State();
    if ((wanted == kServiceStopped && state == SERVICE_STOPPED) ||
        (wanted == kServiceRunning && state == SERVICE_RUNNING))
        return true;
    if (wanted == kServiceStopped && state == SERVICE_RUNNING)
        return Drive(*service, SERVICE_STOPPED, SERVICE_RUNNING, SERVICE_STOP_PENDING,
                     &IService::SendStop, clock);
    if (wanted == kServiceRunning && state == SERVICE_STOPPED)
        return Drive(*service, SERVICE_RUNNING, SERVICE_STOPPED, SERVICE_START_PENDING,
                     &IService::Start, clock);
    return false;
}

} // namespace kq::extools
