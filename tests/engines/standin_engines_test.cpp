// The engine stand-ins against a virtual printer, loaded by the real
// registry and talking through the real binding and KQComm.dll.

#include <cstring>
#include <string>

#include "tests/engines/standin_fixture.h"

namespace {

using namespace kq;
using kq::test::EngineStandinTest;

// Gives the text on success and otherwise the return code in angle brackets, so a failed read
// shows its code in the assertion and never equals an expected value.
std::string Value(IDeviceInfoManager* e, const char* path) {
    char buf[260];
    int32_t rc = e->GetValue(path, buf, sizeof buf);
    return rc == 1 ? std::string(buf) : "<" + std::to_string(rc) + ">";
}

TEST_F(EngineStandinTest, DeviceInformationLoadsThePrinterIdentity) {
    auto* e = Engine<IDeviceInfoManager>(kEngineDeviceInfo);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->IsLoad());
    // Before any Load, a null buffer is refused with kEngineMissingObject and a real buffer with
    // kEngineNoDocument, so the buffer is checked before the document.
    EXPECT_EQ(e->GetValue("PrinterSpec/Product/TypeName", nullptr, 0), kEngineMissingObject);
    char buf[64];
    EXPECT_EQ(e->GetValue("PrinterSpec/Product/TypeName", buf, sizeof buf), kEngineNoDocument);
    ASSERT_EQ(e->Load(), 1);
    EXPECT_TRUE(e->IsLoad());
    const struct {
        const char* path;
        const char* value;
    } cases[] = {
        {"PrinterSpec/Product/TypeName", "KQ-R80 Receipt"},
        {"PrinterSpec/Product/ProductName", "KQ-R80"},
        {"PrinterSpec/Product/NormalID", "32"},
        {"PrinterSpec/Product/NormalID36", "32"},
        {"PrinterSpec/Product/Manufacture", "KQ"},
        {"PrinterSpec/Product/PrinterFirmVersion", "1.02"},
        {"PrinterSpec/Product/SerialNo", "R80T0001"},
        {"PrinterSpec/Spec/Language", "ANK"},
        {"PrinterSpec/Interface/UIB", "KQ-NIF1"},
        {"Setting/Product/ModelName", "KQ-R80"},
        {"FormatInfo/Type", "Current"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(e, c.path), c.value) << c.path;
    int32_t length = -1;
    // GetValueLength answers 0 both for a path that is absent and for one naming an object.
    EXPECT_EQ(e->GetValueLength("PrinterSpec/Interface/Bluetooth", &length), 0)
        << "no Bluetooth on this printer";
    EXPECT_EQ(e->GetValueLength("PrinterSpec/Product", &length), 0) << "an object is no text";
    int32_t id = 0;
    EXPECT_EQ(e->GetValueInt("PrinterSpec/Product/NormalID", &id), 1);
    EXPECT_EQ(id, 32);
    // A buffer too small for the text is refused, not overrun.
    EXPECT_EQ(e->GetValue("PrinterSpec/Product/TypeName", buf, 5), kEngineBadArgument);

    // A key of the engine's own, as the backup export stores the device name.
    EXPECT_EQ(e->SetValue(kDeviceInfoBackupNameKey, "KQ-R80 (Front)", 0), 1);
    EXPECT_EQ(Value(e, kDeviceInfoBackupNameKey), "KQ-R80 (Front)");
    e->Unload();
    EXPECT_FALSE(e->IsLoad());
    // The backup name key is kept apart from the loaded document: it survives Unload and is still
    // read back.
    EXPECT_EQ(Value(e, kDeviceInfoBackupNameKey), "KQ-R80 (Front)");

    // The parser object reads the same document through its first operation.
    ASSERT_EQ(e->Load(), 1);
    IDeviceJsonParser* parser = nullptr;
    // The parser pointer comes back through the address passed as the first argument.
    ASSERT_EQ(e->GetJOSNParser(reinterpret_cast<EngineArg>(&parser), 0), 1);
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->GetText("PrinterSpec/Product/SerialNo", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "R80T0001");
    // An absent path answers 0 from the parser, not an error code.
    EXPECT_EQ(parser->GetText("No/Such", buf, sizeof buf), 0);
    EXPECT_EQ(registry_->ReleaseEngine(kEngineDeviceInfo), 0);
}

TEST_F(EngineStandinTest, DeviceInformationBlocksRoundTrip) {
    auto* e = Engine<IDeviceInfoManager>(kEngineDeviceInfo);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->SetBlockData("logo", "abc", 0, 0, 0), 1);
    // The manager passes the data text's own length as the capacity.
    char small[3] = "..";
    int32_t length = 0;
    // Worked through: ".." holds two characters, fewer than the three of "abc", so the read is
    // refused and the needed length 3 comes back through the length argument; the eight dots of
    // data leave room.
    EXPECT_EQ(e->GetBlockData("logo", small, reinterpret_cast<EngineArg>(&length), 0, 0),
              kEngineBadArgument);
    EXPECT_EQ(length, 3);
    char data[9] = "........";
    EXPECT_EQ(e->GetBlockData("logo", data, 0, 0, 0), 1);
    EXPECT_EQ(std::string(data, 3), "abc");
    // An unknown block name answers 0, and so does deleting a block a second time; the info call
    // counts the one stored block.
    EXPECT_EQ(e->GetBlockData("none", data, 0, 0, 0), 0);
    int32_t count = 0;
    EXPECT_EQ(e->GetBlockDataInfo(reinterpret_cast<EngineArg>(&count)), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(e->DeleteBlockData("logo", ""), 1);
    EXPECT_EQ(e->DeleteBlockData("logo", ""), 0);
    registry_->ReleaseEngine(kEngineDeviceInfo);
}

TEST_F(EngineStandinTest, LoadReportsBusyAndThenLoads) {
    auto* e = Engine<IDeviceInfoManager>(kEngineDeviceInfo);
    ASSERT_TRUE(e);
    // rfind at position 0 checks that the control answer starts with "ok", so the busy switch took
    // effect before Load.
    ASSERT_EQ(printer_.Control("busy on").rfind("ok", 0), 0u);
    // A busy printer gives kDeviceInfoBusy and leaves nothing loaded; the next Load after busy off
    // succeeds.
    EXPECT_EQ(e->Load(), kDeviceInfoBusy);
    EXPECT_FALSE(e->IsLoad());
    printer_.Control("busy off");
    EXPECT_EQ(e->Load(), 1);
    EXPECT_EQ(Value(e, "PrinterSpec/Product/ProductName"), "KQ-R80")
        << "held answers are not taken for new ones";
    registry_->ReleaseEngine(kEngineDeviceInfo);
}

TEST_F(EngineStandinTest, LoadOnADeadPortIsNoAnswerNotBusy) {
    auto* e = Engine<IDeviceInfoManager>(kEngineDeviceInfo);
    ASSERT_TRUE(e);
    // A port that answers nothing is no answer, not busy: the wait does not retry it.
    for (const char* fault : {"refuse on", "drop"}) {
        printer_.Control(fault);
        EXPECT_EQ(e->Load(), kDeviceInfoNoAnswer) << fault;
    }
    registry_->ReleaseEngine(kEngineDeviceInfo);
}

TEST_F(EngineStandinTest, MemorySwitchSurvivesARestartOfThePrinter) {
    auto* e = Engine<IMemorySwitchManager>(kEngineMemorySwitch);
    ASSERT_TRUE(e);
    int32_t value = -1;
    EXPECT_EQ(e->Set(3, 0xA5), kEngineRefused) << "outside setting mode";
    ASSERT_EQ(e->ModeIn(), 1);
    EXPECT_EQ(e->Set(3, 0xA5), 1);
    // Inside setting mode, a switch the printer lacks is refused by Set and answers 0 from Get,
    // and 256 is a bad argument while 0xA5 was taken.
    EXPECT_EQ(e->Set(99, 1), kEngineRefused) << "a switch the printer lacks";
    EXPECT_EQ(e->Get(99, reinterpret_cast<EngineArg>(&value)), 0);
    EXPECT_EQ(e->Set(3, 256), kEngineBadArgument);
    EXPECT_EQ(e->ModeOut(), 1); // the printer restarts to take the new setting
    // The virtual printer is stopped and started again and the link reconnected, so the value read
    // back comes from the printer's stored switch.
    printer_.Stop();
    ASSERT_TRUE(printer_.Start()) << printer_.error();
    ASSERT_TRUE(Reconnect());
    EXPECT_EQ(e->Get(3, reinterpret_cast<EngineArg>(&value)), 1);
    EXPECT_EQ(value, 0xA5);
    uint8_t cmd[16] = {};
    int32_t n = 0;
    // The command for switch 3 is built into the 16-byte buffer, and its length, 15 bytes, is
    // written through the last argument.
    EXPECT_EQ(e->GetCommand(3, 1, reinterpret_cast<EngineArg>(cmd), sizeof cmd,
                            reinterpret_cast<EngineArg>(&n)),
              1);
    EXPECT_EQ(n, 15);
    registry_->ReleaseEngine(kEngineMemorySwitch);
}

TEST_F(EngineStandinTest, CustomizeValuesGetAndSet) {
    auto* e = Engine<ICustomizeValueManager>(kEngineCustomizeValue);
    ASSERT_TRUE(e);
    int32_t value = 0;
    EXPECT_EQ(e->Get(1, reinterpret_cast<EngineArg>(&value)), 1);
    EXPECT_EQ(value, 546);
    EXPECT_EQ(e->IsSupport(1), 1);
    EXPECT_EQ(e->IsSupport(999), 0);
    EXPECT_EQ(e->Set(1, 777), kEngineRefused) << "outside setting mode";
    ASSERT_EQ(e->ModeIn(), 1);
    EXPECT_EQ(e->Set(1, 777), 1);
    EXPECT_EQ(e->Set(999, 1), kEngineRefused);
    EXPECT_EQ(e->Get(1, reinterpret_cast<EngineArg>(&value)), 1);
    EXPECT_EQ(value, 777);
    // A null result address is refused as a bad argument rather than written through.
    EXPECT_EQ(e->Get(1, 0), kEngineBadArgument);
    // The control query reads the value held by the virtual printer itself, so this proves Set
    // reached the printer.
    EXPECT_EQ(printer_.Control("cv 1"), "ok 777");
    EXPECT_EQ(e->ModeOut(), 1);
    registry_->ReleaseEngine(kEngineCustomizeValue);
}

TEST_F(EngineStandinTest, RealTimeSlotSixGivesTheProductName) {
    auto* e = Engine<IRealTimeCmdManager>(kEngineRealTimeCmd);
    ASSERT_TRUE(e);
    char name[260];
    // Filling with 'x' makes the string comparison prove the engine wrote the terminating zero.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(e->Op6(kRealTimeProductName, reinterpret_cast<EngineArg>(name), 260), 1);
    EXPECT_STREQ(name, "KQ-R80");
    // Four bytes cannot hold the six characters and terminator, so that capacity is refused; so is
    // an unknown slot number.
    EXPECT_EQ(e->Op6(kRealTimeProductName, reinterpret_cast<EngineArg>(name), 4),
              kEngineBadArgument);
    EXPECT_EQ(e->Op6(999, reinterpret_cast<EngineArg>(name), 260), kEngineBadArgument);
    EXPECT_EQ(e->Op3(1) & 0x12, 0x12) << "real-time status byte"; // engine slot 3
    printer_.Control("status 18 00 00 00");
    int32_t status = 0;
    EXPECT_EQ(e->Op7(1, reinterpret_cast<EngineArg>(&status)), 1); // engine slot 4
    EXPECT_EQ(status & 0x08, 0x08) << "offline";
    registry_->ReleaseEngine(kEngineRealTimeCmd);
}

TEST_F(EngineStandinTest, ObjectEnginesSendTheirCommands) {
    auto* cut = Engine<ICutPaperCtrlManager>(kEngineCutPaperCtrl);
    auto* drawer = Engine<IPeripheralEquipmentManager>(kEnginePeripheralEquipment);
    auto* status = Engine<IPrinterStatusManager>(kEnginePrinterStatus);
    auto* test = Engine<IPrinterTestManager>(kEnginePrinterTest);
    ASSERT_TRUE(cut && drawer && status && test);
    // Clearing the received log first lets the later comparison start at the bytes these engines
    // wrote.
    printer_.Control("received clear");
    EXPECT_EQ(cut->Op3(1), 1); // partial cut
    EXPECT_EQ(cut->Op6(2), 1); // two lines before it
    EXPECT_EQ(cut->Op7(), 1);
    EXPECT_EQ(cut->Op3(7), kEngineBadArgument);
    EXPECT_EQ(drawer->Op5(1), 1);
    printer_.Control("ext 01 00 00 00 00 00");
    uint8_t flags[6] = {};
    EXPECT_EQ(status->Op4(4, reinterpret_cast<EngineArg>(flags)), 1);
    EXPECT_EQ(flags[0] & 0x3F, 0x01);
    // The status answer came over the same link after the written bytes, so the
    // printer holds all of them by now (the status request follows them).
    const std::string written = "ok 0A 0A 1D 56 01 1B 70 01 32 32 ";
    const std::string received = printer_.Control("received");
    // rfind at 0 accepts any further bytes after the expected prefix.
    EXPECT_EQ(received.rfind(written, 0), 0u) << received;
    int32_t count = -1;
    EXPECT_EQ(test->Op13(1, 3), 1); // engine slot 14: a test print
    EXPECT_EQ(test->Op6(reinterpret_cast<EngineArg>(&count)), 1);
    EXPECT_EQ(count, 1);
    test->Op1(); // clears the counter, no result
    EXPECT_EQ(test->Op6(reinterpret_cast<EngineArg>(&count)), 1);
    // After Op1 the counter reads 0, so the earlier 1 came from the single test print.
    EXPECT_EQ(count, 0);
    // Every engine fetched here is released, so the fixture ends holding none.
    for (int32_t type : {kEngineCutPaperCtrl, kEnginePeripheralEquipment, kEnginePrinterStatus,
                         kEnginePrinterTest})
        registry_->ReleaseEngine(type);
}

// The test page is the printer's own; the printer counts it, the cut that
// ends it, the cut and the drawer kick of the other engines. A status request
// after print data is answered once that data is printed, so the counters are
// read after it.
TEST_F(EngineStandinTest, TheTestPageCutsAndDrawerKicksArriveAtThePrinter) {
    auto* cut = Engine<ICutPaperCtrlManager>(kEngineCutPaperCtrl);
    auto* drawer = Engine<IPeripheralEquipmentManager>(kEnginePeripheralEquipment);
    auto* test = Engine<IPrinterTestManager>(kEnginePrinterTest);
    ASSERT_TRUE(cut && drawer && test);
    printer_.Control("counters clear");
    EXPECT_EQ(test->Op13(printer_test_op::kTestPage, 0), 1); // engine slot 14
    EXPECT_EQ(cut->Op5(3, 1), 1);                            // feed 3 lines, partial cut
    EXPECT_EQ(drawer->Op6(1, 100, 100, 2, 0, 0), 1);         // two pulses: one kick command each
    int32_t status = 0;
    EXPECT_EQ(test->Op7(1, reinterpret_cast<EngineArg>(&status)), 1);
    // Worked through: one test print; two cuts, the test page's own and the one from cut->Op5; two
    // drawer kicks, from the pulse count 2 given to Op6.
    EXPECT_EQ(printer_.Control("counters"), "ok test_prints=1 cuts=2 drawer_kicks=2");
    int32_t count = -1;
    EXPECT_EQ(test->Op6(reinterpret_cast<EngineArg>(&count)), 1);
    EXPECT_EQ(count, 1);
    for (int32_t type : {kEngineCutPaperCtrl, kEnginePeripheralEquipment, kEnginePrinterTest})
        registry_->ReleaseEngine(type);
}

TEST_F(EngineStandinTest, OfflineInitializeStillGivesEngines) {
    CEngineManager offline;
    // A second registry with no comm interface, separate from the fixture's; its engines are never
    // released, so its destructor unloads them.
    offline.SetEngineFolder(kq::test::ExeFolder());
    offline.SetCommInterface(nullptr);
    void* p = nullptr;
    ASSERT_EQ(offline.GetEngine(kEngineCustomizeValue, &p), kEngineOk);
    auto* cv = static_cast<ICustomizeValueManager*>(p);
    int32_t value = 0;
    // Engines still load offline, but the calls that need the printer answer kEngineOffline, and
    // Load answers kDeviceInfoNoAnswer.
    EXPECT_EQ(cv->Get(1, reinterpret_cast<EngineArg>(&value)), kEngineOffline);
    EXPECT_EQ(cv->GetCommand(customize_op::kReady, 0, 0, 0, 0), kEngineOffline);
    ASSERT_EQ(offline.GetEngine(kEngineRealTimeCmd, &p), kEngineOk);
    char name[260];
    EXPECT_EQ(static_cast<IRealTimeCmdManager*>(p)->Op6(kRealTimeProductName,
                                                        reinterpret_cast<EngineArg>(name), 260),
              kEngineOffline);
    ASSERT_EQ(offline.GetEngine(kEngineDeviceInfo, &p), kEngineOk);
    auto* di = static_cast<IDeviceInfoManager*>(p);
    EXPECT_EQ(di->Load(), kDeviceInfoNoAnswer);
    // Offline, the document can come from a file's text.
    const char* json = R"({"PrinterSpec":{"Product":{"TypeName":"KQ-R58"}}})";
    // The text is passed as a pointer through EngineArg and becomes the document GetValue reads;
    // malformed text is refused as a bad argument.
    EXPECT_EQ(di->SetDeviceInfo(reinterpret_cast<EngineArg>(json)), 1);
    EXPECT_EQ(Value(di, "PrinterSpec/Product/TypeName"), "KQ-R58");
    EXPECT_EQ(di->SetDeviceInfo(reinterpret_cast<EngineArg>("[1,")), kEngineBadArgument);
}

} // namespace
