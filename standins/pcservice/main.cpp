// PortCommService.exe: the port communication service
// "ZYMET_Port_Communication_Service", small but real: a service of its own
// process that honours start and stop, each with a pending phase, and keeps
// the global state event "Global\PCService.StateEvent" (manual reset): reset
// while it starts or stops, signalled once it runs.
//
//   PortCommService.exe install     registers the service (demand start) for this program
//   PortCommService.exe uninstall   removes it
//   (no argument)                   runs as the service, started by the service manager
//
// PortCommService.ini beside the program, section [Service]:
//   StartPendingMs=200   how long it reports start-pending
//   StopPendingMs=1000   how long it reports stop-pending after a stop request
// PortCommService.log beside the program gets one line per event, each with
// the print spooler's state at that moment, so the order of the spooler's
// and the service's stops and starts can be checked:
//   "start spooler=stopped", "running", "stop spooler=stopped", "stopped".

#include <windows.h>

#include <string>

#include "base/win_handles.h"
#include "standins/toolkit/toolkit.h"

using namespace kq;
using namespace kq::standin;

namespace {

constexpr const wchar_t* kName = L"ZYMET_Port_Communication_Service";
constexpr const wchar_t* kStateEvent = L"Global\\PCService.StateEvent";
constexpr DWORD kStepMs = 100;

SERVICE_STATUS_HANDLE g_status = nullptr;
SERVICE_STATUS g_current{};
HANDLE g_stopRequest = nullptr;
std::wstring g_log;

const wchar_t* StateName(DWORD state) {
    switch (state) {
    case SERVICE_STOPPED:
        return L"stopped";
    case SERVICE_START_PENDING:
        return L"start-pending";
    case SERVICE_STOP_PENDING:
        return L"stop-pending";
    case SERVICE_RUNNING:
        return L"running";
    default:
        return L"unknown";
    }
}

std::wstring SpoolerState() {
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return L"unknown";
    ServiceHandle spooler(::OpenServiceW(manager.get(), L"spooler", SERVICE_QUERY_STATUS));
    SERVICE_STATUS status{};
    if (!spooler || !::QueryServiceStatus(spooler.get(), &status)) return L"unknown";
    return StateName(status.dwCurrentState);
}

void Report(DWORD state, DWORD waitHintMs = 0) {
    g_current.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_current.dwCurrentState = state;
    g_current.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    g_current.dwWin32ExitCode = NO_ERROR;
    g_current.dwWaitHint = waitHintMs;
    g_current.dwCheckPoint = (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING)
                                 ? g_current.dwCheckPoint + 1
                                 : 0;
    ::SetServiceStatus(g_status, &g_current);
}

// Reports `state` as pending for `ms`, moving the checkpoint on.
void Pending(DWORD state, int ms) {
    for (int left = ms; left > 0; left -= static_cast<int>(kStepMs)) {
        Report(state, kStepMs * 2);
        ::Sleep(left < static_cast<int>(kStepMs) ? static_cast<DWORD>(left) : kStepMs);
    }
}

DWORD WINAPI Control(DWORD control, DWORD, LPVOID, LPVOID) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
        AppendLogLine(g_log, L"stop spooler=" + SpoolerState());
        Report(SERVICE_STOP_PENDING, kStepMs * 2);
        ::SetEvent(g_stopRequest);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
    const std::wstring script = ModuleFolder(nullptr) + L"PortCommService.ini";
    g_status = ::RegisterServiceCtrlHandlerExW(kName, Control, nullptr);
    if (!g_status) return;
    Handle stopRequest(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_stopRequest = stopRequest.get();
    Handle state(::CreateEventW(nullptr, TRUE, FALSE, kStateEvent));
    if (state) ::ResetEvent(state.get());

    AppendLogLine(g_log, L"start spooler=" + SpoolerState());
    Pending(SERVICE_START_PENDING, ProfileInt(script, L"Service", L"StartPendingMs", 200));
    Report(SERVICE_RUNNING);
    if (state) ::SetEvent(state.get());
    AppendLogLine(g_log, L"running");

    ::WaitForSingleObject(stopRequest.get(), INFINITE);
    if (state) ::ResetEvent(state.get());
    Pending(SERVICE_STOP_PENDING, ProfileInt(script, L"Service", L"StopPendingMs", 1000));
    AppendLogLine(g_log, L"stopped");
    state.reset();
    Report(SERVICE_STOPPED);
}

int Install() {
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) return 1;
    std::wstring path = L"\"" + ModuleFolder(nullptr) + L"PortCommService.exe\"";
    ServiceHandle service(::CreateServiceW(
        manager.get(), kName, L"ZYMET Port Communication Service", SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path.c_str(),
        nullptr, nullptr, nullptr, nullptr, nullptr));
    return service || ::GetLastError() == ERROR_SERVICE_EXISTS ? 0 : 1;
}

int Uninstall() {
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return 1;
    ServiceHandle service(::OpenServiceW(manager.get(), kName, DELETE));
    if (!service) return ::GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? 0 : 1;
    return ::DeleteService(service.get()) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring_view(argv[1]) == L"install") return Install();
    if (argc == 2 && std::wstring_view(argv[1]) == L"uninstall") return Uninstall();
    if (argc != 1) return 2;
    g_log = ModuleFolder(nullptr) + L"PortCommService.log";
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kName), ServiceMain}, {nullptr, nullptr}};
    return ::StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
