#pragma once
// The leading options of the network test clients (kqnetproc_client, kqvpnet_client):
//   -t SECONDS  the longest wait of one exchange
//   -r RETRIES  how often an exchange is sent again
//   -s SCALE    every wait runs that many times faster (only where the client takes it)

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "netcfg/operations.h"
#include "netcfg/transport.h"

namespace kqtest {

// The client's words as UTF-8 after its options, which are applied. `clock` null: no -s.
inline std::vector<std::string> TakeClientOptions(int argc, wchar_t** argv,
                                                  std::unique_ptr<kq::ScaledClock>* clock) {
    namespace nc = kq::netcfg;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(kq::WideToUtf8(argv[i]));
    while (args.size() >= 2 && (args[0] == "-t" || args[0] == "-r" || (clock && args[0] == "-s"))) {
        const int value = std::atoi(args[1].c_str());
        if (args[0] == "-s") {
            *clock = std::make_unique<kq::ScaledClock>(static_cast<std::uint32_t>(value));
            nc::SetClock(clock->get());
        } else if (args[0] == "-t") {
            nc::ops::ZTSSetMaxTimeout(value);
        } else {
            nc::ops::ZTSSetMaxRetry(value);
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    return args;
}

} // namespace kqtest
