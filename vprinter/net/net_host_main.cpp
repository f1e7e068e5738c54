// kqvpnet_host CONFIG.json STATE_FOLDER [ADDRESS:PORT]: runs the network responders of every
// printer in the configuration ({"printers": [...]} or a bare array) and answers control lines
// read from standard input, one reply line each on standard output, until "quit" or end of
// input. With ADDRESS:PORT (loopback or the test namespaces' 10.77.0.0/16 only) it also answers
// control lines over TCP there, one reply line each: the way the wlanapi.dll stand-in, running
// in another namespace, brings a printer up when the computer joins its access point.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include "base/json.h"
#include "base/win_handles.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <picojson.h>

#include "vprinter/net/net_responder.h"

namespace {

std::mutex g_control; // one control line at a time, whichever way it came

// Listens on ADDRESS:PORT; null socket (and a message) when it is not allowed or fails.
kq::Socket Listen(const std::string& where) {
    const auto colon = where.rfind(':');
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (colon == std::string::npos ||
        ::inet_pton(AF_INET, where.substr(0, colon).c_str(), &a.sin_addr) != 1) {
        std::fprintf(stderr, "bad control address %s\n", where.c_str());
        return {};
    }
    const unsigned long ip = ntohl(a.sin_addr.s_addr);
    if ((ip >> 24) != 127 && (ip >> 16) != ((10u << 8) | 77u)) {
        std::fprintf(stderr, "control address %s is outside loopback and 10.77.0.0/16\n",
                     where.c_str());
        return {};
    }
    a.sin_port = htons(static_cast<u_short>(std::atoi(where.c_str() + colon + 1)));
    kq::Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s || ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(s.get(), 4) != 0) {
        std::fprintf(stderr, "cannot listen on %s: %d\n", where.c_str(), ::WSAGetLastError());
        return {};
    }
    return s;
}

// Serves one client after another, each line answered, until the listener is closed.
void ServeControl(SOCKET listener, kq::vprinter::net::NetResponders& responders) {
    for (;;) {
        kq::Socket c(::accept(listener, nullptr, nullptr));
        if (!c) return;
        std::string line;
        char ch;
        while (::recv(c.get(), &ch, 1, 0) == 1) {
            if (ch == '\r') continue;
            if (ch != '\n') {
                line += ch;
                continue;
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> g(g_control);
                reply = responders.HandleControl(line) + "\n";
            }
            ::send(c.get(), reply.data(), static_cast<int>(reply.size()), 0);
            line.clear();
        }
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: kqvpnet_host CONFIG.json STATE_FOLDER [ADDRESS:PORT]\n");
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
    WSADATA wsa;
    kq::Socket listener;
    std::thread control;
    if (argc == 4) {
        std::string where;
        for (const wchar_t* p = argv[3]; *p; ++p)
            where += static_cast<char>(*p);
        if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0 || !(listener = Listen(where))) return 1;
        control = std::thread(ServeControl, listener.get(), std::ref(responders));
    }
    std::printf("ready %d\n", started);
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "quit") break;
        std::lock_guard<std::mutex> g(g_control);
        std::printf("%s\n", responders.HandleControl(line).c_str());
        std::fflush(stdout);
    }
    if (control.joinable()) {
        listener.reset(); // ends the accept; a client still connected ends with the process
        control.detach();
    }
    responders.StopAll();
    return 0;
}
