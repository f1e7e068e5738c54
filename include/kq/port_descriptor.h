#pragma once
// The communication library's record of one port. The library owns the
// layout; the shell and the stand-ins read and write only the named fields.
// Every other byte is passed through untouched.

#include <cstddef>
#include <cstdint>

namespace kq {

inline constexpr int kPortTextLen = 260; // UTF-16 units of each text field

// Origin values at byte 5824.
inline constexpr int32_t kPortOriginDevice = 0; // found by device enumeration
inline constexpr int32_t kPortOriginQueue = 3;  // made from a Windows printer queue

struct PortDescriptor {
    wchar_t interfaceName[kPortTextLen]; // "COM", "LPT", "USB", "NET" or "BT"
    wchar_t portName[kPortTextLen];      // COM port, Windows port or IP address
    int32_t fromTextA;                   // -1 for a descriptor built from a port text
    int32_t fromTextB;                   // -1 for a descriptor built from a port text
    int32_t fromPortText;                // 1 for a descriptor built from a port text
    wchar_t devicePath[kPortTextLen];    // e.g. "pipe://kq/ZSDPRT001" or "tcp://ADDRESS:PORT"
    wchar_t instancePath[kPortTextLen];  // USB device instance text ("A#B#C#D")
    wchar_t printerName[kPortTextLen];   // model name
    uint8_t reserved2612[4];
    int32_t baudRate;    // serial line parameters chosen on the add-port serial page
    int32_t parity;      // 0 none, 1 odd, 2 even
    int32_t dataBits;    // 7 or 8
    int32_t flowControl; // 0 none, 1 DTR/DSR, 2 RTS/CTS, 3 XON/XOFF
    uint8_t reserved2632[528];
    wchar_t interfaceUnit[kPortTextLen]; // interface unit model text
    uint8_t reserved3680[1040];
    wchar_t sectionName[kPortTextLen]; // emulator section name override
    uint8_t reserved5240[584];
    int32_t origin; // kPortOrigin*
};

static_assert(sizeof(wchar_t) == 2, "UTF-16 wchar_t expected");
static_assert(sizeof(PortDescriptor) == 5828);
static_assert(offsetof(PortDescriptor, interfaceName) == 0);
static_assert(offsetof(PortDescriptor, portName) == 520);
static_assert(offsetof(PortDescriptor, fromTextA) == 1040);
static_assert(offsetof(PortDescriptor, fromTextB) == 1044);
static_assert(offsetof(PortDescriptor, fromPortText) == 1048);
static_assert(offsetof(PortDescriptor, devicePath) == 1052);
static_assert(offsetof(PortDescriptor, instancePath) == 1572);
static_assert(offsetof(PortDescriptor, printerName) == 2092);
static_assert(offsetof(PortDescriptor, reserved2612) == 2612);
static_assert(offsetof(PortDescriptor, baudRate) == 2616);
static_assert(offsetof(PortDescriptor, parity) == 2620);
static_assert(offsetof(PortDescriptor, dataBits) == 2624);
static_assert(offsetof(PortDescriptor, flowControl) == 2628);
static_assert(offsetof(PortDescriptor, reserved2632) == 2632);
static_assert(offsetof(PortDescriptor, interfaceUnit) == 3160);
static_assert(offsetof(PortDescriptor, reserved3680) == 3680);
static_assert(offsetof(PortDescriptor, sectionName) == 4720);
static_assert(offsetof(PortDescriptor, reserved5240) == 5240);
static_assert(offsetof(PortDescriptor, origin) == 5824);

} // namespace kq
