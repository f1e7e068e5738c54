/*
 * Runs a private kqvprinter.exe for tests and talks to it. VirtualPrinter derives a loopback
 * address, a pipe name and a state folder from the process id and an instance count, writes a JSON
 * configuration into that folder, and launches the program with its output sent to a log beside
 * it. Start waits until that log reports listening and the control channel answers "ping"; Control
 * sends one line and returns the first answer line. PrinterClient opens the data port over TCP or
 * a named pipe, sends raw bytes, and feeds whatever arrives into a ReplyReader, from which Read
 * and ReadKind take framed replies within one deadline.
 */
#include "vprinter/vprinter_fixture.h"

#include <filesystem>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <shellapi.h>

#include "base/text.h"

namespace kq::test {

namespace {

// Counts VirtualPrinter constructions in this process; atomic, so printers made on several threads
// still get distinct numbers for their address and pipe name.
std::atomic<unsigned> g_instance{0};

// The running test executable's path cut before its last slash or backslash; used to find
// kqvprinter.exe and the dist model folder.
std::wstring ProgramFolder() {
    wchar_t exe[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring s(exe, n);
    return s.substr(0, s.find_last_of(L"\\/"));
}

// Creates or truncates the file and writes the text in a single call; true only when every byte
// was written.
bool WriteText(const std::wstring& path, const std::string& text) {
    FileHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD put = 0;
    return f && ::WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr) &&
           put == text.size();
}

// Reads the whole file in 4 KiB pieces, sharing read and write so the log can be read while the
// printer still writes it; a file that cannot be opened gives "".
std::string ReadText(const std::wstring& path) {
    FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
    std::string s;
    char buf[4096];
    DWORD got = 0;
    while (f && ::ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got > 0)
        s.append(buf, got);
    return s;
}

// At most 20 tries 50 ms apart, about one second, after which a folder still held is left behind
// without an error.
void RemoveTree(const std::wstring& dir) {
    // The printer may still be letting go of its log for a moment after it ended.
    for (int tries = 0; tries < 20; ++tries) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        if (!std::filesystem::exists(dir, ec)) return;
        ::Sleep(50);
    }
}

// A successful WSAStartup sets wsa_, and only then does the owner's destructor call WSACleanup,
// keeping the two calls paired.
bool StartWinsock() {
    WSADATA wsa;
    return ::WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
}

} // namespace

// ---- VirtualPrinter -----------------------------------------------------------

VirtualPrinter::VirtualPrinter(VirtualPrinterOptions options) : options_(std::move(options)) {
    wsa_ = StartWinsock();
    // Unique per process and instance: parallel tests never share an address or a pipe.
    const unsigned pid = ::GetCurrentProcessId();
    const unsigned n = g_instance++;
    // Example: pid 4660 and instance 0 give 127.82.52.1. The second octet stays within 64 to 127
    // and the last within 1 to 250.
    address_ = "127." + std::to_string(64 + ((pid >> 8) & 63)) + "." + std::to_string(pid & 255) +
               "." + std::to_string(1 + n % 250);
    instance_ = n;
    pipeName_ = "vpt-" + std::to_string(pid) + "-" + std::to_string(n);
    // Without a given folder, a fresh one under %TEMP% is named by pid, instance and tick count,
    // and only such a folder is removed by the destructor.
    if (options_.stateDir.empty()) {
        wchar_t tmp[MAX_PATH];
        DWORD len = ::GetTempPathW(MAX_PATH, tmp);
        stateDir_ = std::wstring(tmp, len) + L"kqvp-" + std::to_wstring(pid) + L"-" +
                    std::to_wstring(n) + L"-" + std::to_wstring(::GetTickCount());
        ownStateDir_ = true;
    } else {
        stateDir_ = options_.stateDir;
    }
}

// Stop comes first so the process lets go of its log and folder before RemoveTree tries to delete
// them.
VirtualPrinter::~VirtualPrinter() {
    Stop();
    if (ownStateDir_) RemoveTree(stateDir_);
    if (wsa_) ::WSACleanup();
}

std::wstring VirtualPrinter::pipePath() const {
    return L"\\\\.\\pipe\\kq\\" + Utf8ToWide(pipeName_);
}

bool VirtualPrinter::WriteConfig() {
    std::string ports;
    // Ports become a list of quoted device strings, TCP first, then the pipe, then extraPorts,
    // with a comma only between entries.
    if (options_.tcp) ports += "\"" + tcpDevice() + "\"";
    if (options_.pipe) ports += std::string(ports.empty() ? "" : ", ") + "\"" + pipeDevice() + "\"";
    for (const std::string& extra : options_.extraPorts)
        ports += std::string(ports.empty() ? "" : ", ") + "\"" + extra + "\"";
    // The model files of the installation folder built beside the test programs.
    std::string models = WideToUtf8(ProgramFolder()) + "/../dist";
    // Forward slashes let the path go into the JSON text without escaping.
    std::replace(models.begin(), models.end(), '\\', '/');
    // The option strings are pasted in unescaped, so customizeJson, extraJson and morePrinters
    // must already be valid JSON fragments; extraJson gets its leading comma only when it is not
    // empty.
    std::string json =
        "{\n  \"control\": \"" + address_ + ":" + std::to_string(controlPort()) +
        "\",\n  \"state_dir\": \".\",\n  \"model_dir\": \"" + models +
        "\",\n  \"restart_ms\": " + std::to_string(options_.restartMs) +
        ",\n  \"printers\": [{\n"
        "    \"name\": \"R80\", \"model\": \"KQ-R80\", \"product_name\": \"KQ-R80\",\n"
        "    \"type_name\": \"" +
        options_.typeName +
        "\", \"product_id\": 32,\n"
        "    \"manufacturer\": \"KQ\", \"firmware\": \"1.02\", \"serial\": \"R80T0001\",\n"
        "    \"language\": \"ANK\", \"interface_unit\": \"KQ-NIF1\",\n"
        "    \"bluetooth\": false, \"mac\": \"02:4B:51:00:00:01\",\n"
        "    \"customize\": " +
        options_.customizeJson +
        ",\n"
        "    \"ports\": [" +
        ports + "]" + (options_.extraJson.empty() ? "" : ",\n    ") + options_.extraJson + "\n  }" +
        options_.morePrinters + "]\n}\n";
    ::CreateDirectoryW(stateDir_.c_str(), nullptr);
    // The CreateDirectoryW result is ignored: an existing folder is fine, and a missing one shows
    // up as WriteText failing.
    return WriteText(configFile(), json);
}

// Process ids are unique only within one Wine server: a suite run in another
// prefix at the same time (or a printer left behind by a killed run) may hold
// this instance's address. Such an address is given up for one outside the
// per-process range, chosen at random, before the first start. A process that
// Wine could not create at all (ERROR_INTERNAL_ERROR, seen once on a loaded
// machine) is started again as it was.
bool VirtualPrinter::Start() {
    // At most five attempts (tries 0 to 4). ERROR_INTERNAL_ERROR from process creation is simply
    // retried; the address-in-use text ", 10048)" before any successful start triggers a fresh
    // random address; any other failure returns false with error_ kept.
    for (int tries = 0;; ++tries) {
        if (StartOnce()) return true;
        if (tries == 4) return false;
        const std::string notCreated =
            "cannot start kqvprinter.exe (" + std::to_string(ERROR_INTERNAL_ERROR) + ")";
        if (error_.rfind(notCreated, 0) == 0) continue;
        if (everStarted_ || error_.find(", 10048)") == std::string::npos) return false;
        LARGE_INTEGER t{};
        ::QueryPerformanceCounter(&t);
        std::uint64_t x = static_cast<std::uint64_t>(t.QuadPart) ^
                          (std::uint64_t{::GetCurrentProcessId()} << 32) ^ instance_;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull; // splitmix64's finaliser
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        // The second octet 128 + (x & 127) lies in 128 to 255, so a replacement never meets the 64
        // to 127 range the constructor hands out; the pipe name stays as it was.
        address_ = "127." + std::to_string(128 + (x & 127)) + "." + std::to_string((x >> 8) & 255) +
                   "." + std::to_string(1 + (x >> 16) % 250);
    }
}

bool VirtualPrinter::StartOnce() {
    error_.clear();
    // A printer that is already running counts as started and is left untouched.
    if (running()) return true;
    if (!WriteConfig()) {
        error_ = "cannot write " + WideToUtf8(configFile());
        return false;
    }
    const std::wstring log = stateDir_ + L"\\kqvprinter.log";
    // The handle is inheritable, and CreateProcessW is called with inheritance on, so the child
    // can write its standard output and error into the log.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    FileHandle out(::CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The program path is quoted so folders with spaces work; cmd is passed as a writable buffer
    // because CreateProcessW may change it.
    std::wstring cmd = L"\"" +
                       (options_.programFolder.empty() ? ProgramFolder() : options_.programFolder) +
                       L"\\kqvprinter.exe\" --config \"" + configFile() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out.get();
    si.hStdError = out.get();
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &si, &pi)) {
        error_ = "cannot start kqvprinter.exe (" + std::to_string(::GetLastError()) + "): ";
        // The parent's copy of the log handle is dropped before the log is read into the error
        // text.
        out.reset();
        error_ += ReadText(log);
        return false;
    }
    ::CloseHandle(pi.hThread);
    process_.reset(pi.hProcess);
    // Only the child's inherited copy of the log handle stays open.
    out.reset();
    // Its own log says when it listens on every address; only then does a ping
    // surely reach this printer and not another one on the same address.
    const ULONGLONG end = ::GetTickCount64() + kPrinterWaitMs;
    while (::GetTickCount64() < end) {
        // Both conditions are required: the log line shows this process listens, and the ping
        // shows the channel answers; failing both, the loop checks about every 20 ms whether the
        // process ended.
        if (ReadText(log).find(", control on ") != std::string::npos && Control("ping") == "ok") {
            everStarted_ = true;
            return true;
        }
        if (::WaitForSingleObject(process_.get(), 20) == WAIT_OBJECT_0) {
            process_.reset();
            error_ = "kqvprinter.exe ended: " + ReadText(log);
            return false;
        }
    }
    error_ = "kqvprinter.exe did not answer: " + ReadText(log);
    // On time-out the process is stopped so nothing is left running.
    Stop();
    return false;
}

void VirtualPrinter::Stop() {
    if (!process_) return;
    // A polite quit first; it is only killed if it has not exited within 5 s.
    Control("quit");
    if (::WaitForSingleObject(process_.get(), 5000) != WAIT_OBJECT_0) {
        // Gone for certain before Stop returns: a Start that follows binds the same addresses.
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), INFINITE);
    }
    process_.reset();
}

std::string VirtualPrinter::Control(const std::string& line) {
    // A new connection for each line; any failure to connect, send or receive, or 30 s without
    // data, gives "".
    Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(controlPort());
    ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
    if (!s || ::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return {};
    std::string msg = line + "\n";
    if (::send(s.get(), msg.data(), static_cast<int>(msg.size()), 0) !=
        static_cast<int>(msg.size()))
        return {};
    std::string reply;
    char buf[4096];
    for (;;) {
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(s.get(), &rd);
        timeval tv{static_cast<long>(kPrinterWaitMs / 1000), 0};
        if (::select(0, &rd, nullptr, nullptr, &tv) <= 0) return {};
        int n = ::recv(s.get(), buf, sizeof buf, 0);
        if (n <= 0) return {};
        reply.append(buf, static_cast<std::size_t>(n));
        auto eol = reply.find('\n');
        // The answer is cut at the first newline; anything after it is dropped along with the
        // connection.
        if (eol != std::string::npos) return reply.substr(0, eol);
    }
}

std::wstring VirtualPrinter::ReceiptPath(const std::string& which) {
    const std::string answer = Control("receipt " + which);
    // "ok <path>" gives the path after the three-character prefix; an error answer or an empty one
    // gives "".
    return answer.rfind("ok ", 0) == 0 ? Utf8ToWide(answer.substr(3)) : std::wstring();
}

// ---- PrinterClient -------------------------------------------------------------

PrinterClient::PrinterClient() {
    wsa_ = StartWinsock();
}

PrinterClient::~PrinterClient() {
    Close();
    if (wsa_) ::WSACleanup();
}

bool PrinterClient::OpenTcp(const std::string& address, std::uint16_t port) {
    // Close first drops any earlier link and the reader's leftover bytes.
    Close();
    Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (!s || ::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // Covers a failed socket() as well as a failed connect.
        lastError_ = ::WSAGetLastError();
        return false;
    }
    socket_ = std::move(s);
    return true;
}

bool PrinterClient::OpenPipe(const std::wstring& path) {
    Close();
    // Share mode 0 and OPEN_EXISTING: the pipe must already exist, and a failure (for example no
    // free instance) lands in lastError_.
    pipe_.reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr));
    if (!pipe_) {
        lastError_ = ::GetLastError();
        return false;
    }
    return true;
}

void PrinterClient::Close() {
    socket_.reset();
    pipe_.reset();
    // A fresh reader and a cleared closed_ flag, so nothing from an earlier link carries over to
    // the next Open.
    reader_ = vprinter::ReplyReader();
    closed_ = false;
}

bool PrinterClient::Send(const vprinter::Bytes& b) {
    // The socket is used when it is open; a single send must take all the bytes, with no retry of
    // a partial send.
    if (socket_) {
        return ::send(socket_.get(), reinterpret_cast<const char*>(b.data()),
                      static_cast<int>(b.size()), 0) == static_cast<int>(b.size());
    }
    DWORD put = 0;
    return pipe_ &&
           ::WriteFile(pipe_.get(), b.data(), static_cast<DWORD>(b.size()), &put, nullptr) &&
           put == b.size();
}

// > 0 bytes fed to the reader, 0 time-out, < 0 closed.
int PrinterClient::ReceiveSome(unsigned timeoutMs) {
    std::uint8_t buf[4096];
    if (socket_) {
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(socket_.get(), &rd);
        // The time-out is split into seconds and microseconds, e.g. 1500 ms becomes 1 s and 500000
        // µs.
        timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
        int r = ::select(0, &rd, nullptr, nullptr, &tv);
        if (r == 0) return 0;
        int n = r < 0 ? -1 : ::recv(socket_.get(), reinterpret_cast<char*>(buf), sizeof buf, 0);
        // A select error, an orderly close (0) or a recv error all mark the link closed.
        if (n <= 0) {
            closed_ = true;
            return -1;
        }
        reader_.Feed(std::span<const std::uint8_t>(buf, n));
        return n;
    }
    if (!pipe_) return -1;
    // The pipe is polled with PeekNamedPipe every 2 ms, and ReadFile asks only for bytes already
    // there, so a read never blocks past the time-out.
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        DWORD avail = 0;
        // Peek fails once the printer has closed its end, which marks the link closed.
        if (!::PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &avail, nullptr)) {
            closed_ = true;
            return -1;
        }
        if (avail > 0) {
            DWORD got = 0;
            if (!::ReadFile(pipe_.get(), buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr)) {
                closed_ = true;
                return -1;
            }
            reader_.Feed(std::span<const std::uint8_t>(buf, got));
            return static_cast<int>(got);
        }
        if (::GetTickCount64() >= end) return 0;
        ::Sleep(2);
    }
}

std::optional<vprinter::Reply> PrinterClient::Read(unsigned timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        // A reply already framed is returned before the link is touched, so even a zero time-out
        // gives it.
        if (auto r = reader_.Next()) return r;
        const ULONGLONG now = ::GetTickCount64();
        if (closed_ || now >= end) return std::nullopt;
        // After the link closes, one last Next returns a reply framed from the final bytes before
        // nullopt.
        if (ReceiveSome(static_cast<unsigned>(end - now)) < 0) return reader_.Next();
    }
}

std::optional<vprinter::Reply> PrinterClient::ReadKind(vprinter::ReplyKind kind,
                                                       unsigned timeoutMs) {
    // One deadline covers all reads, and replies of other kinds are consumed and dropped.
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        auto r = Read(now >= end ? 0 : static_cast<unsigned>(end - now));
        if (!r || r->kind == kind) return r;
    }
}

bool PrinterClient::WaitClosed(unsigned timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    // Bytes that arrive while waiting go into the reader and stay readable afterwards; a link
    // already closed returns true at once.
    while (!closed_) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) return false;
        ReceiveSome(static_cast<unsigned>(end - now));
    }
    return true;
}

} // namespace kq::test
