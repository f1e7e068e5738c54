#pragma once
// The one place where the network-settings module plugs into the virtual
// printer: its UDP responders per network printer and its "net " control lines.

#include <memory>
#include <string>

#include "vprinter/config.h"
#include "vprinter/control.h"

namespace kq::vprinter {

class NetPlug {
public:
    NetPlug();
    ~NetPlug();
    // Starts the responder of a printer with a "network" member.
    bool Start(const PrinterConfig& printer, const std::wstring& stateDir, std::string& error);
    ControlHandler::NetHook Hook();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kq::vprinter
