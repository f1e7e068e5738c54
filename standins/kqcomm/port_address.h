#pragma once
// Where a port's bytes go: the device-path syntax that the stand-in library
// understands (also the port text of direct-port mode). Pure: no Win32.
//
//   tcp://A.B.C.D[:PORT][/...]   TCP to an IPv4 address (default port given by the caller)
//   pipe://kq/NAME[/...]         the named pipe \\.\pipe\kq\NAME
//
// The scheme may appear anywhere in the text and in any letter case; a
// trailing "/..." is ignored. NAME is 1 to 64 of A-Z a-z 0-9 _ - .

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kq::kqcomm {

struct PortAddress {
    enum class Kind { Tcp, Pipe };
    Kind kind = Kind::Tcp;
    uint32_t ipv4 = 0; // host order, A in the top byte
    uint16_t port = 0; // TCP port
    std::wstring name; // pipe name below \\.\pipe\kq\ .
};

inline constexpr std::size_t kMaxPipeName = 64;

std::optional<PortAddress> ParsePortAddress(std::wstring_view text, uint16_t defaultTcpPort);

// The canonical texts: "tcp://A.B.C.D:PORT" and "pipe://kq/NAME".
std::wstring FormatPortAddress(const PortAddress& address);
std::wstring PipePath(std::wstring_view name); // \\.\pipe\kq\NAME

} // namespace kq::kqcomm
