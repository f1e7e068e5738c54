/*
 * Declares the binary contract for the network-settings operations: result codes, the fixed-layout
 * records the operations fill or read, the settle-progress callback type, and one X-list of all 36
 * signatures. That list is expanded twice, once into import prototypes with C linkage and once
 * into kq::zts pointer types named after each operation with an Fn suffix. Because both come from
 * the same list, a program that links the import library and one that resolves names with
 * GetProcAddress cannot disagree on a signature. Static asserts pin each record's size and field
 * offsets, so any change in padding or packing stops the build. Defining KQ_ZTS_API or KQ_ZTS_CALL
 * before the include replaces the defaults below.
 */
#pragma once
// The network-settings operations (ZTS), exported by name from KQNetCfg.dll and forwarded by
// KQUtility.exe. Other programs resolve them with GetProcAddress; the X-list below gives both
// sides the same signatures.
//
// Addresses are IPv4 in network order (as inet_addr returns them); a MAC points to 6 bytes;
// texts are terminated byte strings. Results: 0 or a count for success, negative codes below.

#include <cstddef>
#include <cstdint>

#ifndef KQ_ZTS_API
// Used only when the includer has not defined KQ_ZTS_API first; an earlier definition, for example
// an empty one or dllexport, takes precedence.
#define KQ_ZTS_API __declspec(dllimport)
#endif
#ifndef KQ_ZTS_CALL
// The prototypes and the Fn pointer types both take this one macro, so their calling conventions
// always match; on x64 the compiler ignores __stdcall and uses the single platform convention.
#define KQ_ZTS_CALL __stdcall
#endif

namespace kq::zts {
// Success is any non-negative result (0, or a count), so callers should test for a negative value
// rather than compare with kOk.
inline constexpr int kOk = 0;
inline constexpr int kBadArgument = -1; // missing output, invalid record, wireless refused
inline constexpr int kNoSocket = -2;    // socket creation or broadcast switch failed
inline constexpr int kNoReply = -3;     // no accepted reply after MaxRetry sends
inline constexpr int kSendFailed = -4;
inline constexpr int kWaitFailed = -5;
inline constexpr int kBadReply = -6;      // too short, or result other than 0 where 0 is needed
inline constexpr int kRefused = -7;       // a sequence packet refused
inline constexpr int kPasswordPlain = -8; // password refused or too long, plain scheme
inline constexpr int kBadIndex = -9;
inline constexpr int kPasswordHashed = -12; // the same, hashed scheme
inline constexpr int kDeviceError = -255;
inline constexpr int kVersion = 0x0310;
} // namespace kq::zts

extern "C" {

// One network interface as the NIC queries report it; the same record type serves the lookup by
// address and the lookup by list index.
struct ZTS_NIC_INFO {
    uint8_t mac[6];
    uint32_t address;         // network order
    // For example, version 2.1 is 2 * 256 + 1 = 513 (0x0201); the major part is value >> 8 and the
    // minor part is value & 0xFF.
    uint16_t hardwareVersion; // major * 256 + minor
    uint16_t softwareVersion;
    int32_t wireless; // 1 wireless-capable
};
// The 6-byte MAC is followed by 2 padding bytes, so address lands at 8; 16 + 4 gives the size of
// 20.
static_assert(sizeof(ZTS_NIC_INFO) == 20);
static_assert(offsetof(ZTS_NIC_INFO, mac) == 0);
static_assert(offsetof(ZTS_NIC_INFO, address) == 8);
static_assert(offsetof(ZTS_NIC_INFO, hardwareVersion) == 12);
static_assert(offsetof(ZTS_NIC_INFO, softwareVersion) == 14);
static_assert(offsetof(ZTS_NIC_INFO, wireless) == 16);

// The addressing record that the settings get and set operations exchange, paired with a
// ZTS_WIRELESS record.
struct ZTS_SETTINGS {
    uint16_t method;  // 0x0004 automatic, 0x8000 fixed
    uint32_t address; // network order
    uint32_t mask;
    uint32_t gateway;
    char serial[80];    // terminated; empty unless the device allows the serial query
    // The hardware major version here is the high byte of a hardwareVersion value, so 0x2000
    // (major 0x20, minor 0) or higher gives 1.
    int32_t generation; // 1: hardware major version 0x20 or more
};
// The 2-byte method is followed by 2 padding bytes, so address sits at 4; serial fills 16..95 and
// generation 96..99, giving 100.
static_assert(sizeof(ZTS_SETTINGS) == 100);
static_assert(offsetof(ZTS_SETTINGS, method) == 0);
static_assert(offsetof(ZTS_SETTINGS, address) == 4);
static_assert(offsetof(ZTS_SETTINGS, mask) == 8);
static_assert(offsetof(ZTS_SETTINGS, gateway) == 12);
static_assert(offsetof(ZTS_SETTINGS, serial) == 16);
static_assert(offsetof(ZTS_SETTINGS, generation) == 96);

// Made only of bytes, so it has no padding and four of them pack into exactly 60 bytes inside
// ZTS_WIRELESS.
struct ZTS_WEP_KEY {
    uint8_t present; // key used when not 0
    uint8_t key[14];
};
static_assert(sizeof(ZTS_WEP_KEY) == 15);
static_assert(offsetof(ZTS_WEP_KEY, present) == 0);
static_assert(offsetof(ZTS_WEP_KEY, key) == 1);

// Made only of byte-sized members, so it has no padding: 1 + 33 + 4 + 4 * 15 = 98.
struct ZTS_WIRELESS {
    uint8_t channel;    // 1..11
    char ssid[33];      // 32 bytes and a terminator
    uint8_t mode;       // 0, 1, 4, 5
    uint8_t encryption; // 0..3
    uint8_t keyIndex;
    // A length of 5 or 13 matches the two WEP key sizes (40-bit and 104-bit); the 14-byte key
    // arrays have room for the longer one.
    uint8_t keyLength; // 0, 5, 13
    ZTS_WEP_KEY keys[4];
};
// The asserts confirm that no member is aligned beyond one byte; adding a wider field here would
// shift every offset that follows it.
static_assert(sizeof(ZTS_WIRELESS) == 98);
static_assert(offsetof(ZTS_WIRELESS, channel) == 0);
static_assert(offsetof(ZTS_WIRELESS, ssid) == 1);
static_assert(offsetof(ZTS_WIRELESS, mode) == 34);
static_assert(offsetof(ZTS_WIRELESS, encryption) == 35);
static_assert(offsetof(ZTS_WIRELESS, keyIndex) == 36);
static_assert(offsetof(ZTS_WIRELESS, keyLength) == 37);
static_assert(offsetof(ZTS_WIRELESS, keys) == 38);

// The DNS record: two flag bytes, two fixed text fields, two more flag bytes, and a server table
// whose count may not exceed its eight slots.
struct ZTS_DNS {
    uint8_t flag1, flag2;
    char name1[64];  // up to 63 bytes and a terminator
    char name2[253]; // up to 252 bytes and a terminator
    uint8_t flag3, flag4;
    uint8_t count;       // at most 8
    uint32_t servers[8]; // network order
};
// name2 ends at 319, the three flag and count bytes fill 319..321, and 2 padding bytes align
// servers at 324; 324 + 8 * 4 = 356.
static_assert(sizeof(ZTS_DNS) == 356);
static_assert(offsetof(ZTS_DNS, flag1) == 0);
static_assert(offsetof(ZTS_DNS, flag2) == 1);
static_assert(offsetof(ZTS_DNS, name1) == 2);
static_assert(offsetof(ZTS_DNS, name2) == 66);
static_assert(offsetof(ZTS_DNS, flag3) == 319);
static_assert(offsetof(ZTS_DNS, flag4) == 320);
static_assert(offsetof(ZTS_DNS, count) == 321);
static_assert(offsetof(ZTS_DNS, servers) == 324);

// The uint16_t forces 2-byte alignment: byte1 is followed by 1 padding byte, so value sits at 2,
// the three bytes take 4..6, station 7..12 and ssid 13..45, giving 46.
struct ZTS_WIFI_STATUS {
    uint8_t byte1;
    // Unlike the addresses in these records, this value needs no byte swap before use.
    uint16_t value; // host order
    uint8_t byte2, byte3, byte4;
    uint8_t station[6];
    char ssid[33];
};
static_assert(sizeof(ZTS_WIFI_STATUS) == 46);
static_assert(offsetof(ZTS_WIFI_STATUS, byte1) == 0);
static_assert(offsetof(ZTS_WIFI_STATUS, value) == 2);
static_assert(offsetof(ZTS_WIFI_STATUS, byte2) == 4);
static_assert(offsetof(ZTS_WIFI_STATUS, byte3) == 5);
static_assert(offsetof(ZTS_WIFI_STATUS, byte4) == 6);
static_assert(offsetof(ZTS_WIFI_STATUS, station) == 7);
static_assert(offsetof(ZTS_WIFI_STATUS, ssid) == 13);

struct ZTS_ASB {
    uint32_t values[3]; // as sent
};
static_assert(sizeof(ZTS_ASB) == 12);
static_assert(offsetof(ZTS_ASB, values) == 0);

// After bytes2 ends at 3, 1 padding byte aligns block1Length at 4; block1 then spans 6..517 and
// block2 518..773, giving 774.
struct ZTS_INFO02 {
    uint8_t byte1;
    uint8_t bytes2[2];
    uint16_t block1Length; // N - 2
    uint8_t block1[512];
    uint8_t block2[256];
};
static_assert(sizeof(ZTS_INFO02) == 774);
static_assert(offsetof(ZTS_INFO02, byte1) == 0);
static_assert(offsetof(ZTS_INFO02, bytes2) == 1);
static_assert(offsetof(ZTS_INFO02, block1Length) == 4);
static_assert(offsetof(ZTS_INFO02, block1) == 6);
static_assert(offsetof(ZTS_INFO02, block2) == 518);

// Made only of bytes, so it has no padding: 6 + 32 + 4 + 128 = 170.
struct ZTS_INFO03 {
    uint8_t field1[6];
    uint8_t text[32];
    uint8_t bytes[4];
    uint8_t data[128];
};
static_assert(sizeof(ZTS_INFO03) == 170);
static_assert(offsetof(ZTS_INFO03, field1) == 0);
static_assert(offsetof(ZTS_INFO03, text) == 6);
static_assert(offsetof(ZTS_INFO03, bytes) == 38);
// Written as 170 - 128 to show that data is the last 128 bytes of the record, with nothing after
// it.
static_assert(offsetof(ZTS_INFO03, data) == 170 - 128);

// Progress of the settle wait: positions 110..119, on the calling thread.
typedef void(KQ_ZTS_CALL* ZTS_PROGRESS_PROC)(void* context, int32_t position);

} // extern "C"

// X(name, result, parameter list, argument list) for the 36 operations, in export order.
#define KQ_ZTS_EXPORTS(X)                                                                          \
    X(ZTSStartup, int32_t, (), ())                                                                 \
    X(ZTSCleanup, int32_t, (), ())                                                                 \
    X(ZTSGetVersion, int32_t, (), ())                                                              \
    X(ZTSGetLastError, int32_t, (), ())                                                            \
    X(ZTSGetMaxTimeout, int32_t, (), ())                                                           \
    X(ZTSSetMaxTimeout, int32_t, (int32_t seconds), (seconds))                                     \
    X(ZTSGetMaxRetry, int32_t, (), ())                                                             \
    X(ZTSSetMaxRetry, int32_t, (int32_t count), (count))                                           \
    X(ZTSGetNICInfo, int32_t, (uint32_t address, ZTS_NIC_INFO * info), (address, info))            \
    X(ZTSListUp, int32_t, (uint32_t filter, int32_t seconds), (filter, seconds))                   \
    X(ZTSGetNIC, int32_t, (uint32_t index, ZTS_NIC_INFO * info), (index, info))                    \
    X(ZTSGetSettingsByIP, int32_t,                                                                 \
      (uint32_t address, ZTS_SETTINGS * settings, ZTS_WIRELESS * wlan), (address, settings, wlan)) \
    X(ZTSGetSettingsByMAC, int32_t,                                                                \
      (const uint8_t* mac, uint32_t address, ZTS_SETTINGS* settings, ZTS_WIRELESS* wlan,           \
       uint32_t* responder),                                                                       \
      (mac, address, settings, wlan, responder))                                                   \
    X(ZTSSetSettingsByIP, int32_t,                                                                 \
      (uint32_t address, const ZTS_SETTINGS* settings, const ZTS_WIRELESS* wlan,                   \
       const char* password),                                                                      \
      (address, settings, wlan, password))                                                         \
    X(ZTSSetSettingsByMAC, int32_t,                                                                \
      (const uint8_t* mac, uint32_t address, const ZTS_SETTINGS* settings,                         \
       const ZTS_WIRELESS* wlan, const char* password),                                            \
      (mac, address, settings, wlan, password))                                                    \
    X(ZTSInitByIP, int32_t, (uint32_t address, const char* password), (address, password))         \
    X(ZTSInitByMAC, int32_t, (const uint8_t* mac, uint32_t address, const char* password),         \
      (mac, address, password))                                                                    \
    X(ZTSGetLocation, int32_t, (uint32_t address, char* text), (address, text))                    \
    X(ZTSGetAdmin, int32_t, (uint32_t address, char* text), (address, text))                       \
    X(ZTSSetLocation, int32_t, (uint32_t address, const char* text, const char* password),         \
      (address, text, password))                                                                   \
    X(ZTSSetAdmin, int32_t, (uint32_t address, const char* text, const char* password),            \
      (address, text, password))                                                                   \
    X(ZTSSetAdminLocation, int32_t,                                                                \
      (uint32_t address, const char* admin, const char* location, const char* password),           \
      (address, admin, location, password))                                                        \
    X(ZTSChangePasswd, int32_t, (uint32_t address, const char* current, const char* next),         \
      (address, current, next))                                                                    \
    X(ZTSGetDNS, int32_t, (uint32_t address, ZTS_DNS * dns), (address, dns))                       \
    X(ZTSSetDNS, int32_t, (uint32_t address, const ZTS_DNS* dns, const char* password),            \
      (address, dns, password))                                                                    \
    X(ZTSGetWiFiStatus, int32_t, (uint32_t address, ZTS_WIFI_STATUS * status), (address, status))  \
    X(ZTSGetASB, int32_t, (uint32_t address, ZTS_ASB * asb), (address, asb))                       \
    X(ZTSGetBufferSize, int32_t, (uint32_t address, uint32_t * receive, uint32_t * send),          \
      (address, receive, send))                                                                    \
    X(ZTSGetConnectionIP, int32_t, (uint32_t address, uint32_t * connection),                      \
      (address, connection))                                                                       \
    X(ZTSReset, int32_t, (uint32_t address), (address))                                            \
    X(ZTSClearBuffer, int32_t, (uint32_t address), (address))                                      \
    X(ZTSForceSend, int32_t, (uint32_t address, uint8_t value), (address, value))                  \
    X(ZTSClearTimeout, int32_t, (uint32_t address), (address))                                     \
    X(ZTSSelfTest, int32_t, (uint32_t address, uint8_t value), (address, value))                   \
    X(ZTSGet02_0000, int32_t, (uint32_t address, ZTS_INFO02 * info), (address, info))              \
    X(ZTSGet03_0001, int32_t, (uint32_t address, ZTS_INFO03 * info), (address, info))

extern "C" {
// For example, X(ZTSReset, int32_t, (uint32_t address), (address)) becomes a dllimport int32_t
// __stdcall ZTSReset(uint32_t address); inside extern "C", which keeps the names free of C++
// mangling so they match the export names.
#define KQ_ZTS_DECLARE(name, result, params, args) KQ_ZTS_API result KQ_ZTS_CALL name params;
// Expands to 36 prototypes, in the order the list gives them.
KQ_ZTS_EXPORTS(KQ_ZTS_DECLARE)
#undef KQ_ZTS_DECLARE

// Not a ZTS operation: the caller that shows the settle wait registers its sink here (null
// removes it).
KQ_ZTS_API void KQ_ZTS_CALL KQNetCfgSetProgress(ZTS_PROGRESS_PROC proc, void* context);
}

namespace kq::zts {
// For example, ZTSReset yields ZTSResetFn, a pointer type into which a GetProcAddress result can
// be cast before calling it with the same parameters as the prototype.
#define KQ_ZTS_POINTER(name, result, params, args) using name##Fn = result(KQ_ZTS_CALL*) params;
// KQNetCfgSetProgress is not part of the X-list, so its pointer type is written out by hand just
// below.
KQ_ZTS_EXPORTS(KQ_ZTS_POINTER)
#undef KQ_ZTS_POINTER
using KQNetCfgSetProgressFn = void(KQ_ZTS_CALL*)(ZTS_PROGRESS_PROC, void*);
} // namespace kq::zts
