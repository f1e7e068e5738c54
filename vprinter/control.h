#pragma once
// The control channel's commands: one text line in, one line out ("ok ..." or
// "error ..."). Pure; the channel's socket lives in control_server.h.
//
//   ping                          ok
//   printers                      ok <name> <name> ...
//   [@<name>] status [b0 b1 b2 b3] set (hex bytes) or report the status word
//   [@<name>] ext f2 f3 f4 f5 f6 f7 set the extended status flag bytes (hex)
//   [@<name>] second <hex32>      set the second status value
//   [@<name>] battery <hex16>     set the battery value
//   [@<name>] drop | restore      take the link down until restored
//   [@<name>] restart [ms]        restart: link down for ms (default: restart_ms)
//   [@<name>] restart_ms <ms>     change the default restart time
//   [@<name>] delay <ms>          answer every request ms late
//   [@<name>] refuse on|off       send nothing at all
//   [@<name>] busy on|off         hold all but real-time requests
//   [@<name>] received [clear]    hex of the bytes received so far (clear: also
//                                 forgets the initialize below)
//   [@<name>] initialized         "ok <ticks> <ticks per second>": the counter at the
//                                 first initialize (1B 40) since then; "ok none"
//   [@<name>] clients             number of connected clients
//   [@<name>] restarts            number of restarts so far
//   [@<name>] msw <n> [value]     a memory switch (decimal); with a value, stores it
//   [@<name>] cv <id> [value]     a customize value (decimal); with a value, stores it
//   [@<name>] counters [clear]    test prints, cuts and drawer kicks so far (or zeroes them)
//   [@<name>] print               the setup of the next receipt (paper, width, dpi, ...)
//   [@<name>] print end           ends the receipt in progress, as a pause would
//   [@<name>] receipts ...        the printed receipts (receipt_store.h)
//   [@<name>] receipt ...
//   [@<name>] port add|remove <device> a port served from now on / no longer
//                                 ("pipe://kq/NAME" or "tcp://A.B.C.D[:P]")
//   net ...                       the network module's commands
//   quit                          stop the virtual printer
// Without @<name> a command goes to the first printer.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/printer.h"

namespace kq::vprinter {

class ControlHandler {
public:
    using NetHook = std::function<std::string(const std::string& line)>;
    // "receipts ..." and "receipt ..." lines of one printer.
    using ReceiptHook =
        std::function<std::string(Printer& p, const std::vector<std::string>& args)>;
    // "port ..." lines of one printer (the ports are served by main.cpp).
    using PortHook = ReceiptHook;

    ControlHandler(std::vector<Printer*> printers, NetHook net, ReceiptHook receipts = {},
                   PortHook ports = {});

    std::string Execute(std::string_view line, Millis now);
    bool QuitRequested() const { return quit_; }

private:
    std::string ForPrinter(Printer& p, const std::vector<std::string>& args, Millis now);

    std::vector<Printer*> printers_;
    NetHook net_;
    ReceiptHook receipts_;
    PortHook ports_;
    std::atomic<bool> quit_{false};
};

} // namespace kq::vprinter
