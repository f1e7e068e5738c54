#pragma once
// Test helper (library kq_test_vprinter): starts a private kqvprinter.exe on
// addresses and pipe names no other test uses, with its own state folder,
// waits until its control channel answers, and stops it again. Plus a small
// client that speaks the printer's wire format over TCP or a pipe.
//
//   kq::test::VirtualPrinter vp;               // one KQ-R80, TCP and pipe
//   ASSERT_TRUE(vp.Start()) << vp.error();
//   vp.Control("status 18 00 00 00");         // "ok ..."
//   kq::test::PrinterClient c;
//   ASSERT_TRUE(c.OpenTcp(vp.address()));     // or c.OpenPipe(vp.pipePath())
//
// The destructor stops the process (quit, then terminate after 5 s) and
// removes the state folder it created. Nothing is left running.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/win_handles.h"
#include "tests/poll_until.h"
#include "vprinter/protocol.h"

namespace kq::test {

// How long a test waits for something the printer is expected to do (start,
// answer, close the link). Generous, because a loaded machine may hold the printer's
// threads back for seconds; a wait that sees its event returns at once.
inline constexpr unsigned kPrinterWaitMs = 30000;

struct VirtualPrinterOptions {
    bool tcp = true;  // a network port on a unique loopback address (TCP port 9100)
    bool pipe = true; // a local port on a unique pipe name
    std::uint32_t restartMs = 300;
    // Extra members for the printer's JSON object, without braces, e.g.
    // "\"has_battery\": true" or "\"network\": {...}".
    std::string extraJson;
    // Appended to the "printers" array, e.g. ", {\"name\": \"R58\", ...}".
    std::string morePrinters;
    // The printer's supported customize values and their defaults.
    std::string customizeJson = R"({"1": 546, "2": 0, "9": 1})";
    // The type name its device information reports (a model name when it is to pass as one).
    std::string typeName = "KQ-R80 Receipt";
    // Further ports of the printer, e.g. "pipe://kq/p12_SERIAL1".
    std::vector<std::string> extraPorts;
    // Empty: a fresh folder under %TEMP%, removed by the destructor.
    std::wstring stateDir;
    // The folder of the kqvprinter.exe to run (an installed one); empty: the test program's.
    std::wstring programFolder;
};

class VirtualPrinter {
public:
    explicit VirtualPrinter(VirtualPrinterOptions options = {});
    ~VirtualPrinter();
    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    // Starts the process and waits (at most kPrinterWaitMs) until it listens and
    // answers "ping". May be called again after Stop: same addresses, same state
    // folder. Before the first start succeeds, an address another process holds
    // is exchanged for a free one: read address() and the devices after Start.
    bool Start();
    // Asks it to quit; terminates it when it does not within 5 s.
    void Stop();
    bool running() const { return process_.valid(); }
    const std::string& error() const { return error_; }

    // One control line; returns the answer line, or "" when the channel fails.
    std::string Control(const std::string& line);

    const std::string& address() const { return address_; } // data port: address():9100
    std::string tcpDevice() const { return "tcp://" + address_; }
    std::string pipeDevice() const { return "pipe://kq/" + pipeName_; }
    std::wstring pipePath() const;
    std::uint16_t controlPort() const { return vprinter::kControlTcpPort; }
    const std::wstring& stateDir() const { return stateDir_; }
    std::wstring stateFile() const { return stateDir_ + L"\\R80.json"; }
    std::wstring configFile() const { return stateDir_ + L"\\vprinter.json"; }
    // The PNG of a receipt ("last" or its number), as the control channel names it; "" if none.
    std::wstring ReceiptPath(const std::string& which = "last");

private:
    bool StartOnce();
    bool WriteConfig();

    VirtualPrinterOptions options_;
    std::string address_;
    std::string pipeName_;
    std::wstring stateDir_;
    bool ownStateDir_ = false;
    Handle process_;
    std::string error_;
    unsigned instance_ = 0;
    bool everStarted_ = false; // a restart keeps the addresses the clients know
    bool wsa_ = false;
};

// PollUntil (tests/poll_until.h) with the printer's usual bound.
inline bool PollUntil(const std::function<bool()>& done) {
    return PollUntil(done, kPrinterWaitMs);
}

// A client of one printer port, reading framed replies.
class PrinterClient {
public:
    PrinterClient();
    ~PrinterClient();

    bool OpenTcp(const std::string& address, std::uint16_t port = vprinter::kDataTcpPort);
    bool OpenPipe(const std::wstring& path);
    void Close();
    bool open() const { return socket_.valid() || pipe_.valid(); }
    // Win32 or Winsock error of the last failed open.
    unsigned long lastError() const { return lastError_; }

    bool Send(const vprinter::Bytes& bytes);
    // The next reply within timeoutMs; nullopt on time-out or when the link closed.
    std::optional<vprinter::Reply> Read(unsigned timeoutMs = kPrinterWaitMs);
    // The next reply of that kind, skipping others.
    std::optional<vprinter::Reply> ReadKind(vprinter::ReplyKind kind,
                                            unsigned timeoutMs = kPrinterWaitMs);
    // True once the printer closed the link.
    bool closed() const { return closed_; }
    // Waits until the printer closes the link (true) or timeoutMs passes.
    bool WaitClosed(unsigned timeoutMs = kPrinterWaitMs);

private:
    int ReceiveSome(unsigned timeoutMs);

    Socket socket_;
    FileHandle pipe_;
    vprinter::ReplyReader reader_;
    bool closed_ = false;
    unsigned long lastError_ = 0;
    bool wsa_ = false;
};

} // namespace kq::test
