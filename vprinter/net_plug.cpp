/*
 * Plugs the network module into the virtual printer when KQ_VPRINTER_HAS_NET is set, holding its
 * responders in a private Impl. Without it every method does nothing and Start succeeds.
 */
#include "vprinter/net_plug.h"

#if KQ_VPRINTER_HAS_NET
#include "vprinter/net/net_responder.h"
#endif

namespace kq::vprinter {

#if KQ_VPRINTER_HAS_NET
struct NetPlug::Impl {
    net::NetResponders responders;
};

NetPlug::NetPlug() : impl_(std::make_unique<Impl>()) {}
NetPlug::~NetPlug() {
    Stop();
}

bool NetPlug::Start(const PrinterConfig& printer, const std::wstring& stateDir,
                    std::string& error) {
    // A printer without a "network" member needs no responder; that is success, not an error.
    if (!printer.json.count("network")) return true;
    return impl_->responders.Start(picojson::value(printer.json), stateDir, &error);
}

ControlHandler::NetHook NetPlug::Hook() {
    // The hook captures this, so it must not outlive the NetPlug.
    return [this](const std::string& line) { return impl_->responders.HandleControl(line); };
}

void NetPlug::Stop() {
    impl_->responders.StopAll();
}
#else
struct NetPlug::Impl {};

NetPlug::NetPlug() = default;
NetPlug::~NetPlug() = default;

bool NetPlug::Start(const PrinterConfig&, const std::wstring&, std::string&) {
    return true;
}
ControlHandler::NetHook NetPlug::Hook() {
    return {};
}
void NetPlug::Stop() {}
#endif

} // namespace kq::vprinter
