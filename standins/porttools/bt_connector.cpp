// KQBluetoothConnector.exe: stand-in for the maker's Bluetooth connector,
// which pairs a printer and makes a virtual serial port for it. This one
// brings a port of a virtual printer up through the printer's control
// channel and names it in the connector's settings file, as the real tool
// names the port it made.
//
// Settings file: <common application data>\ZYMET\KQBTConnector\KQBTSetting.ini
//   [VirtualPrinter] Control=HOST:PORT (default 127.0.0.1:9101)
//                    Printer=NAME      (default: the first printer)
//   [Setting]        VirtualComPort=   written: the port made, e.g. BT2
// The port is the named pipe \\.\pipe\kq\<prefix>BT<n> with the first free n
// (prefix: KQCOMM_DEVICE_PREFIX, as the communication library reads it), so
// the library lists it for the device kind "BT" as port BT<n>.
// Exit code: 0 done, 1 the printer refused or could not be reached, 2 no free port.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "base/text.h"
#include "base/win_handles.h"

namespace {

constexpr int kMaxPorts = 256;
constexpr DWORD kAnswerMs = 5000;

std::wstring SettingsFile() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(
            ::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return std::wstring(folder) + L"\\ZYMET\\KQBTConnector\\KQBTSetting.ini";
}

std::wstring Profile(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                     const wchar_t* fallback) {
    wchar_t value[256] = {};
    ::GetPrivateProfileStringW(section, key, fallback, value, 256, file.c_str());
    return value;
}

std::wstring DevicePrefix() {
    wchar_t value[65] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"KQCOMM_DEVICE_PREFIX", value, 65);
    return n > 0 && n <= 64 ? std::wstring(value, n) : std::wstring();
}

bool PipeExists(const std::wstring& name) {
    const std::wstring path = L"\\\\.\\pipe\\kq\\" + name;
    if (::WaitNamedPipeW(path.c_str(), 1)) return true;
    const DWORD e = ::GetLastError();
    return e == ERROR_SEM_TIMEOUT || e == ERROR_PIPE_BUSY;
}

// Sends one control line; true when the answer line begins with "ok".
bool Control(const std::string& hostPort, const std::string& line) {
    const std::size_t colon = hostPort.find(':');
    const std::string host = hostPort.substr(0, colon);
    const unsigned long port =
        colon == std::string::npos ? 9101 : std::strtoul(hostPort.c_str() + colon + 1, nullptr, 10);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(static_cast<u_short>(port));
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return false;
    kq::Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s || ::connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    const std::string text = line + "\n";
    if (::send(s.get(), text.data(), static_cast<int>(text.size()), 0) !=
        static_cast<int>(text.size()))
        return false;
    const DWORD timeout = kAnswerMs;
    ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                 sizeof timeout);
    std::string answer;
    char c = 0;
    while (answer.size() < 512 && ::recv(s.get(), &c, 1, 0) == 1 && c != '\n')
        answer += c;
    return answer.rfind("ok", 0) == 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring settings = SettingsFile();
    const std::string control =
        kq::WideToUtf8(Profile(settings, L"VirtualPrinter", L"Control", L"127.0.0.1:9101"));
    const std::wstring printer = Profile(settings, L"VirtualPrinter", L"Printer", L"");
    const std::wstring prefix = DevicePrefix();
    std::wstring port;
    for (int n = 1; n <= kMaxPorts && port.empty(); ++n) {
        if (!PipeExists(prefix + L"BT" + std::to_wstring(n))) port = L"BT" + std::to_wstring(n);
    }
    if (port.empty()) return 2;

    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
    const std::string line =
        (printer.empty() ? std::string() : "@" + kq::WideToUtf8(printer) + " ") +
        "port add pipe://kq/" + kq::WideToUtf8(prefix + port);
    const bool paired = Control(control, line);
    ::WSACleanup();
    if (!paired) return 1;
    // The folder may not exist yet on a fresh installation.
    const std::wstring folder = settings.substr(0, settings.find_last_of(L'\\'));
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    ::WritePrivateProfileStringW(L"Setting", L"VirtualComPort", port.c_str(), settings.c_str());
    return 0;
}
