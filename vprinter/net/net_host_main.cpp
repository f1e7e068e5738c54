// kqvpnet_host CONFIG.json STATE_FOLDER: runs the network responders of every printer in the
// configuration ({"printers": [...]} or a bare array) and answers control lines read from
// standard input, one reply line each on standard output, until "quit" or end of input.

#include <windows.h>
#include "base/json.h"

#include <cstdio>
#include <iostream>
#include <string>

#include <picojson.h>

#include "vprinter/net/net_responder.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kqvpnet_host CONFIG.json STATE_FOLDER\n");
        return 2;
    }
    FILE* f = _wfopen(argv[1], L"rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %ls\n", argv[1]);
        return 2;
    }
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    picojson::value root;
    if (std::string err = kq::ParseJson(root, text); !err.empty()) {
        std::fprintf(stderr, "bad configuration: %s\n", err.c_str());
        return 2;
    }
    const picojson::value* printers = &root;
    if (root.is<picojson::object>() && root.contains("printers")) printers = &root.get("printers");
    if (!printers->is<picojson::array>()) {
        std::fprintf(stderr, "bad configuration: no printer list\n");
        return 2;
    }
    kq::vprinter::net::NetResponders responders;
    int started = 0;
    for (const auto& p : printers->get<picojson::array>()) {
        std::string error;
        if (!responders.Start(p, argv[2], &error)) {
            std::fprintf(stderr, "printer %d: %s\n", started, error.c_str());
            return 1;
        }
        ++started;
    }
    std::printf("ready %d\n", started);
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "quit") break;
        std::printf("%s\n", responders.HandleControl(line).c_str());
        std::fflush(stdout);
    }
    responders.StopAll();
    return 0;
}
