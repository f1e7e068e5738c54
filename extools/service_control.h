#pragma once
// Bringing a service to the running or the stopped state, with every wait
// bounded: the status is polled every 500 ms for at most 20 s after the first
// request. The service control manager is a seam, so the same steps run on a
// fake manager and a virtual clock in tests.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/clock.h"

namespace kq::extools {

inline constexpr const wchar_t* kSpoolerService = L"spooler";
inline constexpr const wchar_t* kPortCommService = L"ZYMET_Port_Communication_Service";

// The wanted state of ServiceControl.
inline constexpr int kServiceRunning = 0;
inline constexpr int kServiceStopped = 1;

inline constexpr uint32_t kServicePollMs = 500;
inline constexpr uint32_t kServiceLimitMs = 20000;

// One service, opened with query, start and stop rights. Answers are the
// platform's own (SERVICE_RUNNING, SERVICE_STOP_PENDING, ...).
class IService {
public:
    virtual ~IService() = default;
    // The current state; 0 when the status cannot be read.
    virtual DWORD State() = 0;
    // Sends the stop control; the answer is not relied on (the status is).
    virtual void SendStop() = 0;
    // Asks the service to start; the answer is not relied on (the status is).
    virtual void Start() = 0;
};

class IServiceManager {
public:
    virtual ~IServiceManager() = default;
    // The service, or null when the manager or the service cannot be opened.
    virtual std::unique_ptr<IService> Open(const std::wstring& name) = 0;
};

// The system's service control manager.
IServiceManager& SystemServices();

// True once the service `name` is in the wanted state (kServiceRunning or
// kServiceStopped). Already there: true at once. Running and to be stopped:
// the stop control is sent again while it reports running; stopped and to be
// started: it is started again while it reports stopped. Any other state, a
// state other than the expected pending one while waiting, or more than
// kServiceLimitMs since the first request: false (a stop that times out is a
// failed stop).
bool ServiceControl(IServiceManager& services, int wanted, const std::wstring& name, Clock& clock);

} // namespace kq::extools
