// The communication library stand-in on its own: the device-path syntax,
// registered ports in the registry (also through kqport.exe), virtual
// device ports found as named pipes, and how a TCP peer's first answer
// tells a taken port from a free one.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/bounded.h"
#include "base/text.h"
#include "base/win_handles.h"
#include "comm/kqc.h"
#include "installed_folder.h"
#include "standins/kqcomm/port_address.h"
#include "vprinter/protocol.h"

namespace {

using kq::PortDescriptor;
using kq::kqcomm::ParsePortAddress;
using kq::kqcomm::PortAddress;

// Covers the default port 9100, case-insensitive schemes, text before the scheme and a trailing
// path both dropped, and rejected octets, ports 0 and 65536, trailing junk, empty, ".." and
// backslash pipe names, and bare COM names.
TEST(PortAddress, ParsesTheDocumentedSyntax) {
    struct Case {
        const wchar_t* text;
        bool ok;
        const wchar_t* canonical;
    } cases[] = {
        {L"tcp://127.0.0.5:9100", true, L"tcp://127.0.0.5:9100"},
        {L"TCP://127.0.0.5", true, L"tcp://127.0.0.5:9100"},
        {L"x tcp://10.0.0.1:80/queue", true, L"tcp://10.0.0.1:80"},
        {L"pipe://kq/ZSDPRT001", true, L"pipe://kq/ZSDPRT001"},
        {L"Pipe://KQ/ZSDPRT001/x", true, L"pipe://kq/ZSDPRT001"},
        {L"tcp://256.0.0.1", false, nullptr},
        {L"tcp://1.2.3", false, nullptr},
        {L"tcp://1.2.3.4:0", false, nullptr},
        {L"tcp://1.2.3.4:65536", false, nullptr},
        {L"tcp://1.2.3.4x", false, nullptr},
        {L"pipe://kq/", false, nullptr},
        {L"pipe://kq/..", false, nullptr},
        {L"pipe://kq/a\\b", false, nullptr},
        {L"COM1", false, nullptr},
        {L"", false, nullptr},
    };
    // ASSERT stops at the first case whose acceptance differs; the canonical text is compared only
    // for accepted addresses.
    for (const auto& c : cases) {
        auto a = ParsePortAddress(c.text, 9100);
        ASSERT_EQ(a.has_value(), c.ok) << kq::WideToUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(kq::kqcomm::FormatPortAddress(*a), c.canonical);
        }
    }
}

// Each test process keeps its ports under its own key.
class StandinTest : public ::testing::Test {
protected:
    // The environment variable is set before the library object is made, so the loaded library
    // uses this process's key instead of a shared one.
    void SetUp() override {
        key_ = L"SOFTWARE\\KQUtility\\Test\\kqcomm-" + std::to_wstring(::GetCurrentProcessId());
        ::SetEnvironmentVariableW(L"KQCOMM_PORTS_KEY", key_.c_str());
        comm_ = std::make_unique<kq::CKQCEx>();
        ASSERT_TRUE(comm_->IsLoaded());
    }
    // The library object goes first so it no longer holds the key; both calls remove the
    // per-process key and everything under it.
    void TearDown() override {
        comm_.reset();
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_.c_str());
    }
    static std::unique_ptr<PortDescriptor> Port(const wchar_t* ifName, const wchar_t* name,
                                                const wchar_t* printer) {
        auto p = std::make_unique<PortDescriptor>();
        kq::CopyBounded(p->interfaceName, ifName);
        kq::CopyBounded(p->portName, name);
        kq::CopyBounded(p->printerName, printer);
        return p;
    }
    // Two calls: the first with no array returns only the count; the second fills one descriptor
    // per pointer. The vector is then cut to the count actually returned.
    std::vector<PortDescriptor> List() {
        uint32_t count = 0;
        EXPECT_EQ(comm_->KQC_EnumPort(nullptr, 0, &count, 0), 0);
        std::vector<PortDescriptor> ports(count);
        std::vector<PortDescriptor*> pointers;
        for (auto& p : ports)
            pointers.push_back(&p);
        EXPECT_EQ(comm_->KQC_EnumPort(pointers.data(), count, &count, 0), 0);
        ports.resize(count);
        return ports;
    }
    std::wstring key_;
    std::unique_ptr<kq::CKQCEx> comm_;
};

// Adding the same interface and port name again replaces the printer in the first entry instead of
// appending, so two entries remain in their first order.
TEST_F(StandinTest, RegisteredPortsPersistInOrderAndAreReplacedInPlace) {
    EXPECT_TRUE(List().empty());
    ASSERT_EQ(comm_->KQC_AddPort(Port(L"NET", L"127.0.0.5", L"KQ-R80").get()), 0);
    ASSERT_EQ(comm_->KQC_AddPort(Port(L"COM", L"ZSDPRT001", L"KQ-R58").get()), 0);
    ASSERT_EQ(comm_->KQC_AddPort(Port(L"NET", L"127.0.0.5", L"KQ-R80II").get()), 0);

    // A fresh load of the library reads the same list back from the registry.
    comm_ = std::make_unique<kq::CKQCEx>();
    auto ports = List();
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(kq::FixedText(ports[0].printerName), L"KQ-R80II");
    EXPECT_EQ(kq::FixedText(ports[0].devicePath), L"tcp://127.0.0.5:9100");
    EXPECT_EQ(kq::FixedText(ports[1].devicePath), L"pipe://kq/ZSDPRT001");

    // Removal matches interface and port name only; a second removal of the same entry fails, and
    // an empty interface name is refused.
    EXPECT_EQ(comm_->KQC_RemovePort(Port(L"NET", L"127.0.0.5", L"").get()), 0);
    EXPECT_NE(comm_->KQC_RemovePort(Port(L"NET", L"127.0.0.5", L"").get()), 0);
    EXPECT_EQ(List().size(), 1u);
    EXPECT_NE(comm_->KQC_AddPort(Port(L"", L"x", L"").get()), 0);
}

// GetPort fills the device path of the descriptor it is given; with null it reports the selected
// port and fails until SetPort has chosen one.
TEST_F(StandinTest, GetPortCompletesANetworkPathFromTheAddress) {
    auto p = Port(L"NET", L"127.0.0.9", L"");
    ASSERT_EQ(comm_->KQC_GetPort(p.get()), 0);
    EXPECT_EQ(kq::FixedText(p->devicePath), L"tcp://127.0.0.9:9100");
    EXPECT_NE(comm_->KQC_GetPort(nullptr), 0); // no port selected yet
    ASSERT_EQ(comm_->KQC_SetPort(p.get()), 0);
    EXPECT_EQ(comm_->KQC_GetPort(nullptr), 0);
}

// Runs kqport.exe (the one beside the test, or the given one) with the given arguments;
// returns its exit code and output.
int RunKqport(const std::wstring& args, std::string& out,
              const std::wstring& program = L"kqport.exe") {
    // The pipe is created inheritable so the child can write to it; the read end is then made
    // non-inheritable so only the parent holds it.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &sa, 0)) return -1;
    kq::Handle r(readEnd), w(writeEnd);
    ::SetHandleInformation(r.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = w.get();
    si.hStdError = w.get();
    si.hStdInput = nullptr;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + program + L"\" " + args;
    // Handles are inherited (TRUE) so the child gets the write end as stdout and stderr; stdin is
    // null.
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                          &pi))
        return -1;
    kq::Handle process(pi.hProcess), thread(pi.hThread);
    // Closing the parent's write end is needed for the read loop to end: ReadFile reports end only
    // when the child's copies are closed too.
    w.reset();
    char buf[512];
    DWORD n = 0;
    out.clear();
    // Collects the child's output until the pipe breaks at its exit; reading before waiting keeps
    // a full pipe from stalling the child.
    while (::ReadFile(r.get(), buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    ::WaitForSingleObject(process.get(), 10000);
    // -1 means the pipe or the process could not be made; otherwise the child's exit code is
    // returned, STILL_ACTIVE if it outlasted the 10-second wait.
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

// An explicit device path is kept as typed, trailing /x included, and list prints interface, port,
// path and printer separated by tabs; exit codes are 0 for success, 1 for a missing entry, 2 for
// an unknown command.
TEST_F(StandinTest, KqportToolRegistersListsAndRemoves) {
    std::string out;
    ASSERT_EQ(RunKqport(L"add NET 127.0.0.7 KQ-R80", out), 0) << out;
    ASSERT_EQ(RunKqport(L"add COM ZSDPRT002 KQ-R58 pipe://kq/ZSDPRT002/x", out), 0) << out;
    ASSERT_EQ(RunKqport(L"list", out), 0);
    EXPECT_EQ(out, "NET\t127.0.0.7\ttcp://127.0.0.7:9100\tKQ-R80\nCOM\tZSDPRT002\tpipe://kq/"
                   "ZSDPRT002/x\tKQ-R58\n");
    EXPECT_EQ(List().size(), 2u);
    EXPECT_EQ(RunKqport(L"remove NET 127.0.0.7", out), 0);
    EXPECT_EQ(RunKqport(L"remove NET 127.0.0.7", out), 1);
    EXPECT_EQ(RunKqport(L"bogus", out), 2);
    EXPECT_EQ(List().size(), 1u);
}

// The installed tool refuses, with the reason, an entry the printer list would never show,
// and warns about one it shows with an empty port information column.
TEST_F(StandinTest, InstalledKqportRefusesEntriesThePrinterListWouldNotShow) {
    // Exit code 4 with its reason for an unknown or lowercase interface, a missing or unknown
    // model (matched case-sensitively), a host name instead of an address, or an unsupported
    // scheme; a pipe name without ZSDPRT is accepted with a warning, and a clean add prints
    // nothing.
    const std::wstring kqport = kq::test::DistFolder() + L"kqport.exe";
    const struct {
        const wchar_t* args;
        int code;
        const char* says;
    } cases[] = {
        {L"add SERIAL ZSDPRT009 KQ-R80", 4, "no interface \"SERIAL\""},
        {L"add com ZSDPRT009 KQ-R80", 4, "no interface \"com\""},
        {L"add COM ZSDPRT009", 4, "only with its printer model"},
        {L"add COM ZSDPRT009 KQ-X100", 4, "knows no model \"KQ-X100\""},
        {L"add COM ZSDPRT009 kq-r80", 4, "knows no model \"kq-r80\""},
        {L"add NET printer.local KQ-R80", 4, "cannot open the device path"},
        {L"add COM ZSDPRT009 KQ-R80 serial://COM9", 4, "cannot open the device path"},
        {L"add COM MYPORT KQ-R80", 0,
         "warning: the device path \"pipe://kq/MYPORT\" names no ZSDPRT"},
        {L"add COM ZSDPRT009 KQ-R58 pipe://kq/ZSDPRT009", 0, ""},
        // A port under a folder of its own (the benchmarks' and tests' private pipes) is listed
        // with its port segment like any other.
        {L"add COM ZSDPRT010 KQ-R58 pipe://kq/vpt-1/ZSDPRT010", 0, ""},
        {L"add NET 127.0.0.9 KQ-R80", 0, ""},
    };
    std::string out;
    for (const auto& c : cases) {
        const std::string args = kq::WideToUtf8(c.args);
        EXPECT_EQ(RunKqport(c.args, out, kqport), c.code) << args << "\n" << out;
        if (*c.says)
            EXPECT_NE(out.find(c.says), std::string::npos) << args << "\n" << out;
        else
            EXPECT_EQ(out, "") << args;
    }
    // Only the accepted entries were registered.
    ASSERT_EQ(RunKqport(L"list", out, kqport), 0);
    // Only the four accepted adds appear, each with the device path it was given or derived.
    EXPECT_EQ(out, "COM\tMYPORT\tpipe://kq/MYPORT\tKQ-R80\n"
                   "COM\tZSDPRT009\tpipe://kq/ZSDPRT009\tKQ-R58\n"
                   "COM\tZSDPRT010\tpipe://kq/vpt-1/ZSDPRT010\tKQ-R58\n"
                   "NET\t127.0.0.9\ttcp://127.0.0.9:9100\tKQ-R80\n");
}

// More pipes than the first array holds: the count tells the caller to retry larger.
TEST_F(StandinTest, DevicePortsBeyondTheFirstArrayAreCountedForTheRetry) {
    // The process id keeps the pipe names of parallel runs apart. Each pipe allows one instance
    // and stays open while its handle is in the vector.
    std::wstring prefix = L"KQT" + std::to_wstring(::GetCurrentProcessId() % 100000) + L"N";
    std::vector<kq::FileHandle> pipes;
    for (int i = 1; i <= 130; ++i) {
        std::wstring path = L"\\\\.\\pipe\\kq\\" + prefix + std::to_wstring(i);
        pipes.emplace_back(::CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                              512, 512, 0, nullptr));
        ASSERT_TRUE(pipes.back().valid());
    }
    // An array of 128 is too small for 130 pipes: the call still succeeds and reports the full
    // count, filling the first 128.
    std::vector<PortDescriptor> first(128);
    std::vector<PortDescriptor*> pointers;
    for (auto& p : first)
        pointers.push_back(&p);
    uint32_t count = 0;
    ASSERT_EQ(comm_->KQC_EnumDevPort(prefix.c_str(), pointers.data(), 128, &count), 0);
    EXPECT_EQ(count, 130u);
    // The prefix serves as the interface name and each pipe's full name as the port name.
    EXPECT_EQ(kq::FixedText(first[0].portName), prefix + L"1");
    EXPECT_EQ(kq::FixedText(first[0].interfaceName), prefix);
    EXPECT_EQ(first[0].origin, kq::kPortOriginDevice);

    // The retry sizes its array to the reported count and gets every port, pipe 130 at index 129.
    std::vector<PortDescriptor> all(count);
    pointers.clear();
    for (auto& p : all)
        pointers.push_back(&p);
    ASSERT_EQ(comm_->KQC_EnumDevPort(prefix.c_str(), pointers.data(), count, &count), 0);
    EXPECT_EQ(kq::FixedText(all[129].portName), prefix + L"130");
    EXPECT_EQ(kq::FixedText(all[129].devicePath), L"pipe://kq/" + prefix + L"130");

    // A port whose pipe is gone is no longer found.
    pipes.resize(129);
    ASSERT_EQ(comm_->KQC_EnumDevPort(prefix.c_str(), nullptr, 0, &count), 0);
    EXPECT_EQ(count, 129u);
}

// A TCP peer on an ephemeral loopback port that greets every connection the
// same way: as a printer that takes it, or as one held by another host. Answer:
// a printer that sends kAnswerBytes of plain data for every kAsk it receives.
class TcpPeer {
public:
    // Silent accepts and keeps the connection open without sending; Identity sends a model reply
    // and keeps it open; Busy sends the busy reply then shuts sending; Close shuts sending at
    // once; Answer serves requests.
    enum class Greeting { Silent, Identity, Busy, Close, Answer };
    static constexpr int kAnswerBytes = 10000; // more than the stand-in takes in one read
    static constexpr char kAsk = 'Q';

    // Binding loopback with port 0 lets the system choose a free port, which getsockname reads
    // back; on any failure port_ stays 0, ok() is false and no thread starts.
    explicit TcpPeer(Greeting greeting) : greeting_(greeting) {
        WSADATA data;
        wsa_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
        listener_.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        int len = sizeof a;
        if (!listener_ || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_.get(), 8) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ::ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    // The thread is joined before the held and listening sockets are closed, since it uses both;
    // it notices stop_ within one 20 ms select timeout. WSACleanup is paired only with a
    // successful WSAStartup.
    ~TcpPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        held_.clear();
        listener_.reset();
        if (wsa_) ::WSACleanup();
    }
    bool ok() const { return port_ != 0; }
    std::wstring Device() const { return L"tcp://127.0.0.1:" + std::to_wstring(port_); }

private:
    // The 20 ms select timeout lets the loop check stop_ between connections; Windows ignores
    // select's first argument.
    void Run() {
        while (!stop_) {
            fd_set rd;
            FD_ZERO(&rd);
            FD_SET(listener_.get(), &rd);
            timeval tv{0, 20000};
            if (::select(0, &rd, nullptr, nullptr, &tv) <= 0) continue;
            kq::Socket c(::accept(listener_.get(), nullptr, nullptr));
            if (!c) continue;
            kq::vprinter::Bytes hello;
            if (greeting_ == Greeting::Identity)
                hello =
                    kq::vprinter::EncodeIdentity(kq::vprinter::IdentityField::ModelId, "KQ-R80");
            if (greeting_ == Greeting::Busy) hello = kq::vprinter::EncodeBusy();
            if (!hello.empty())
                ::send(c.get(), reinterpret_cast<const char*>(hello.data()),
                       static_cast<int>(hello.size()), 0);
            if (greeting_ == Greeting::Answer) {
                Serve(c.get());
            } else if (greeting_ == Greeting::Silent || greeting_ == Greeting::Identity) {
                held_.push_back(std::move(c));
            } else {
                ::shutdown(c.get(), SD_SEND);
            }
        }
    }

    // Serving blocks this thread on one connection, so only the first client is answered; it ends
    // when the client closes or recv fails, and sends all 10000 bytes only for kAsk.
    void Serve(SOCKET c) {
        // 'A' frames nothing: the stand-in hands every byte to the caller as data.
        const std::string answer(kAnswerBytes, 'A');
        while (!stop_) {
            fd_set rd;
            FD_ZERO(&rd);
            FD_SET(c, &rd);
            timeval tv{0, 20000};
            if (::select(0, &rd, nullptr, nullptr, &tv) <= 0) continue;
            char request = 0;
            if (::recv(c, &request, 1, 0) != 1) return;
            if (request == kAsk) ::send(c, answer.data(), static_cast<int>(answer.size()), 0);
        }
    }

    const Greeting greeting_;
    bool wsa_ = false;
    kq::Socket listener_;
    std::uint16_t port_ = 0;
    // Sockets for Silent and Identity greetings, kept open until the destructor clears them after
    // the join.
    std::vector<kq::Socket> held_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Silent and Identity open successfully; Busy and Close report the port in use, and so does the
// communication test. lastDevice keeps the last peer that opened, the Identity one.
TEST_F(StandinTest, TcpPeersFirstAnswerTellsATakenPortFromAFreeOne) {
    using G = TcpPeer::Greeting;
    const struct Case {
        G greeting;
        kq::KQResult open;
    } cases[] = {
        {G::Silent, 0},
        {G::Identity, 0}, // unasked data stays for the reader
        {G::Busy, kq::kKqcPortInUse},
        {G::Close, kq::kKqcPortInUse},
    };
    std::wstring lastDevice;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.greeting));
        TcpPeer peer(c.greeting);
        ASSERT_TRUE(peer.ok());
        PortDescriptor port{};
        kq::CopyBounded(port.devicePath, std::wstring_view(peer.Device()));
        ASSERT_EQ(comm_->KQC_SetPort(&port), 0);
        EXPECT_EQ(comm_->Open(1), c.open);
        if (c.open != 0) {
            EXPECT_EQ(comm_->KQC_CommunicationTest(&port), c.open);
            continue;
        }
        // The identity greeting sent before any request is still readable after the open and
        // parses as a complete reply.
        if (c.greeting == G::Identity) {
            uint8_t buf[64];
            uint32_t n = 0;
            ASSERT_EQ(comm_->Read(buf, sizeof buf, &n, 2000), 0);
            kq::vprinter::ReplyParse r = kq::vprinter::ParseReply({buf, n});
            ASSERT_EQ(r.state, kq::vprinter::ParseState::Complete);
            EXPECT_EQ(r.reply.text, "KQ-R80");
        }
        EXPECT_EQ(comm_->Close(), 0);
        lastDevice = peer.Device();
    }
    // Nobody listens any more: refused, which is "not found", not "in use".
    PortDescriptor gone{};
    kq::CopyBounded(gone.devicePath, std::wstring_view(lastDevice));
    ASSERT_EQ(comm_->KQC_SetPort(&gone), 0);
    EXPECT_EQ(comm_->Open(1), static_cast<kq::KQResult>(0x80000005u));
}

// Every answer is longer than one read of the stand-in's reader, and each comes only after
// its request: all of it reaches the caller, the rest of a long answer as well as the next one.
TEST_F(StandinTest, TcpReaderHandsOverEveryByteOfLongAnswers) {
    // Three request rounds: each writes one kAsk and reads back the full 10000-byte answer in
    // pieces of at most 1024 bytes.
    TcpPeer peer(TcpPeer::Greeting::Answer);
    ASSERT_TRUE(peer.ok());
    PortDescriptor port{};
    kq::CopyBounded(port.devicePath, std::wstring_view(peer.Device()));
    ASSERT_EQ(comm_->KQC_SetPort(&port), 0);
    ASSERT_EQ(comm_->Open(1), 0);
    for (int request = 0; request < 3; ++request) {
        SCOPED_TRACE(request);
        const uint8_t ask = TcpPeer::kAsk;
        uint32_t written = 0;
        ASSERT_EQ(comm_->Write(&ask, 1, &written, 2000), 0);
        uint32_t total = 0;
        while (total < static_cast<uint32_t>(TcpPeer::kAnswerBytes)) {
            uint8_t buf[1024];
            // The read size is capped at what is left of this answer, so each round stops exactly
            // at its answer's end.
            const uint32_t want = std::min<uint32_t>(sizeof buf, TcpPeer::kAnswerBytes - total);
            uint32_t n = 0;
            ASSERT_EQ(comm_->Read(buf, want, &n, 5000), 0) << "after " << total << " bytes";
            ASSERT_TRUE(std::all_of(buf, buf + n, [](uint8_t b) { return b == 'A'; }));
            total += n;
        }
    }
    // With every answer consumed and no further request sent, a 100 ms read must fail instead of
    // returning stray bytes.
    uint8_t more = 0;
    uint32_t n = 0;
    EXPECT_NE(comm_->Read(&more, 1, &n, 100), 0) << "nothing beyond the answers";
    EXPECT_EQ(comm_->Close(), 0);
}

} // namespace
