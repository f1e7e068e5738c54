#include "vprinter/net/net_responder.h"

namespace kq::vprinter::net {

struct NetResponders::Impl {};

NetResponders::NetResponders() : impl_(std::make_unique<Impl>()) {}
NetResponders::~NetResponders() { StopAll(); }
bool NetResponders::Start(const picojson::value&, const std::wstring&, std::string* error) {
    if (error) *error = "not ready";
    return false;
}
void NetResponders::StopAll() {}
std::string NetResponders::HandleControl(const std::string&) { return "error not ready"; }

} // namespace kq::vprinter::net
