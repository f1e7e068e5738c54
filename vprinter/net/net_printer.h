#pragma once
// The protocol side of one network printer: takes one request datagram and decides the reply
// datagrams, holding the log-in session and the settings staged by set packets. No sockets:
// the responders own them and act on the outcome (send, persist, restart).

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "vprinter/net/net_settings.h"

namespace kq::vprinter::net {

// Behaviour a test switches on through the control channel.
struct NetFaults {
    bool silent = false;
    std::optional<unsigned> silentAfter; // answers this many more requests, then is silent
    std::optional<std::uint32_t> ignore; // requests for this object are dropped
    unsigned delayMs = 0;
    unsigned notFinal = 0;                 // 0x2000 replies sent before each answer
    std::optional<std::uint32_t> object;   // answers carry this object id instead
    std::optional<Mac> mac;                // answers carry this MAC instead
    std::optional<std::size_t> truncateTo; // every reply cut to this many bytes
};

struct NetOutcome {
    std::vector<Bytes> replies; // in sending order
    bool store = false;         // committed settings changed: persist them
    bool restart = false;       // go silent for the restart time, then answer at Address()
    bool factoryReset = false;  // persisted settings are to be removed
};

class NetPrinter {
public:
    NetPrinter(NetConfig config, NetSettings current, netcfg::Md5Function md5);

    NetOutcome Handle(netcfg::ByteView request);

    const NetIdentity& Identity() const { return config_.identity; }
    const NetSettings& Settings() const { return settings_; }
    std::uint32_t Address() const { return CurrentAddress(config_.identity, settings_); }

    NetFaults faults;
    // Requests received, oldest first: letter, object, and the sub-command of sequence packets
    // ("Q00000010", "S00000100:f0000a").
    std::deque<std::string> received;

private:
    std::optional<Bytes> Answer(const netcfg::Header& h, netcfg::ByteView packet, NetOutcome& out,
                                std::uint16_t& result);
    std::optional<Bytes> Sequence(const netcfg::Header& h, netcfg::ByteView packet, NetOutcome& out,
                                  std::uint16_t& result);
    std::optional<Bytes> SetObject(const netcfg::Header& h, netcfg::ByteView packet,
                                   std::uint16_t& result);
    bool PasswordMatches(const Bytes& field) const;
    bool Hashed() const { return config_.identity.scheme != 0; }
    const Mac& ReplyMac() const { return faults.mac ? *faults.mac : config_.identity.nic.mac; }

    NetConfig config_;
    NetSettings settings_; // committed
    NetSettings staged_;   // changed by set packets inside a session
    bool session_ = false;
    netcfg::Md5Function md5_;
};

} // namespace kq::vprinter::net
