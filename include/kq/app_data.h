#pragma once
// The application data record: start-up data held by the application object,
// copied into the printer selection dialog and back, and handed by address to
// plug-in modules. Separately built modules read it, so its layout is fixed.
//
// The four pointer fields are 64-bit and naturally aligned; every other field
// keeps its order and width. docs/abi.md lists the offsets.

#include <cstddef>
#include <cstdint>

#include "kq/port_descriptor.h"

struct _RTL_CRITICAL_SECTION;

namespace kq {

class IKQCommEx;
class IPluginDataMgr;
class IEngineManager;

inline constexpr int kAppTextLen = 260;

// Interface kinds of the selected port (field ifKind).
enum : int32_t {
    kIfSerial = 1,
    kIfParallel = 2,
    kIfUsb = 3,
    kIfNetwork = 4,
    kIfBluetooth = 5,
    kIfPortText = 6, // port given directly on the command line
};

// Interface kind followed by the port descriptor; service type 9 points here.
struct SelectedPort {
    int32_t ifKind;
    PortDescriptor port;
};

struct AppData {
    int32_t langId;
    wchar_t langName[kAppTextLen];
    SelectedPort selected;
    int32_t startMode;
    wchar_t portName[kAppTextLen];  // switch p
    wchar_t queueName[kAppTextLen]; // switch q, or the matched queue in driver mode
    wchar_t portText[kAppTextLen];  // switch r
    int32_t ifSelect;               // switch d
    int32_t resolution;
    wchar_t printerName[kAppTextLen];
    int32_t deviceId[10];
    int32_t reservedDev;
    int32_t paperWidth;
    int32_t paperSize;
    int32_t columnCompatible;
    wchar_t filePath[kAppTextLen];
    int32_t variableContrast;
    int32_t nvBitImage;
    IKQCommEx* comm;            // communication binding
    IPluginDataMgr* pluginData; // plug-in data manager
    wchar_t appFolder[kAppTextLen];
    wchar_t tempFolder[kAppTextLen];
    wchar_t workFolder[kAppTextLen];
    wchar_t langFolder[kAppTextLen];
    wchar_t targetText[kAppTextLen]; // switch m text in start modes 6 and 7
    wchar_t workText[kAppTextLen];
    _RTL_CRITICAL_SECTION* commLock; // communication lock
    int32_t flexibleFont;
    int32_t fontA;
    int32_t fontB;
    int32_t ifSelectEnabled;
    int32_t autoKeycodeNumbering;
    int32_t wmSupport;
    int32_t arpSupport;
    int32_t btSearch;
    int32_t reserved1;
    int32_t reserved2;
    int32_t featureA;
    int32_t autoStatus;
    int32_t btCommand49;
    int32_t btInterface;
    int32_t capability1;
    int32_t commIfTypes[5];
    int32_t defaultIfType;
    int32_t capability2;
    int32_t capability3;
    int32_t btCommand52;
    int32_t capability4;
    int32_t capability5;
    int32_t capability6;
    uint8_t reservedByte; // 1 from construction on
    uint8_t reservedPad[3];
    int32_t productId;
    int32_t alignEngines;    // keeps the engine registry pointer 8-aligned
    IEngineManager* engines; // engine registry
    int32_t reserved3a;      // 3
    int32_t reserved3b;      // 3
    uint8_t reservedTail[260];
    int32_t saveInProgress;
};

static_assert(sizeof(void*) == 8, "64-bit layout");
static_assert(sizeof(SelectedPort) == 5832);
static_assert(sizeof(AppData) == 12576);
// Fields before the first pointer keep their classic offsets.
static_assert(offsetof(AppData, langId) == 0);
static_assert(offsetof(AppData, langName) == 4);
static_assert(offsetof(AppData, selected) == 524);
static_assert(offsetof(AppData, selected.port) == 528);
static_assert(offsetof(AppData, startMode) == 6356);
static_assert(offsetof(AppData, portName) == 6360);
static_assert(offsetof(AppData, queueName) == 6880);
static_assert(offsetof(AppData, portText) == 7400);
static_assert(offsetof(AppData, ifSelect) == 7920);
static_assert(offsetof(AppData, resolution) == 7924);
static_assert(offsetof(AppData, printerName) == 7928);
static_assert(offsetof(AppData, deviceId) == 8448);
static_assert(offsetof(AppData, reservedDev) == 8488);
static_assert(offsetof(AppData, paperWidth) == 8492);
static_assert(offsetof(AppData, paperSize) == 8496);
static_assert(offsetof(AppData, columnCompatible) == 8500);
static_assert(offsetof(AppData, filePath) == 8504);
static_assert(offsetof(AppData, variableContrast) == 9024);
static_assert(offsetof(AppData, nvBitImage) == 9028);
// From here on, each 64-bit pointer moves what follows.
static_assert(offsetof(AppData, comm) == 9032);
static_assert(offsetof(AppData, pluginData) == 9040);
static_assert(offsetof(AppData, appFolder) == 9048);
static_assert(offsetof(AppData, tempFolder) == 9568);
static_assert(offsetof(AppData, workFolder) == 10088);
static_assert(offsetof(AppData, langFolder) == 10608);
static_assert(offsetof(AppData, targetText) == 11128);
static_assert(offsetof(AppData, workText) == 11648);
static_assert(offsetof(AppData, commLock) == 12168);
static_assert(offsetof(AppData, flexibleFont) == 12176);
static_assert(offsetof(AppData, fontA) == 12180);
static_assert(offsetof(AppData, fontB) == 12184);
static_assert(offsetof(AppData, ifSelectEnabled) == 12188);
static_assert(offsetof(AppData, autoKeycodeNumbering) == 12192);
static_assert(offsetof(AppData, wmSupport) == 12196);
static_assert(offsetof(AppData, arpSupport) == 12200);
static_assert(offsetof(AppData, btSearch) == 12204);
static_assert(offsetof(AppData, reserved1) == 12208);
static_assert(offsetof(AppData, reserved2) == 12212);
static_assert(offsetof(AppData, featureA) == 12216);
static_assert(offsetof(AppData, autoStatus) == 12220);
static_assert(offsetof(AppData, btCommand49) == 12224);
static_assert(offsetof(AppData, btInterface) == 12228);
static_assert(offsetof(AppData, capability1) == 12232);
static_assert(offsetof(AppData, commIfTypes) == 12236);
static_assert(offsetof(AppData, defaultIfType) == 12256);
static_assert(offsetof(AppData, capability2) == 12260);
static_assert(offsetof(AppData, capability3) == 12264);
static_assert(offsetof(AppData, btCommand52) == 12268);
static_assert(offsetof(AppData, capability4) == 12272);
static_assert(offsetof(AppData, capability5) == 12276);
static_assert(offsetof(AppData, capability6) == 12280);
static_assert(offsetof(AppData, reservedByte) == 12284);
static_assert(offsetof(AppData, reservedPad) == 12285);
static_assert(offsetof(AppData, productId) == 12288);
static_assert(offsetof(AppData, alignEngines) == 12292);
static_assert(offsetof(AppData, engines) == 12296);
static_assert(offsetof(AppData, reserved3a) == 12304);
static_assert(offsetof(AppData, reserved3b) == 12308);
static_assert(offsetof(AppData, reservedTail) == 12312);
static_assert(offsetof(AppData, saveInProgress) == 12572);

} // namespace kq
