#pragma once
// What start-up needs of the printer selection dialog. The real dialog is
// adapted to it in printer_select_adapter.cpp; start-up tests give their own.

#include <functional>
#include <memory>
#include <string>

#include "kq/app_data.h"
#include "kq/kqcomm.h"

namespace kq {

class IRequestApp;
class IMessageBox;
class ICommandLineInfo;
class CAppInfo;
class IModelInfoManager;
class CConnectionManager;
class CKQCEx;
class IDeviceInfoManager;
class ICustomizeValueManager;
class IRealTimeCmdManager;
struct WlanRestoreRecord;

// Handed to the dialog before it is used: a copy of the record and references
// to the application's services, all owned by the application object.
struct PrinterSelectContext {
    const AppData* record = nullptr;
    IRequestApp* app = nullptr;
    IMessageBox* messageBox = nullptr;
    ICommandLineInfo* commandLine = nullptr;
    CAppInfo* appInfo = nullptr;
    IModelInfoManager* model = nullptr;
    CConnectionManager* connection = nullptr;
    CKQCEx* comm = nullptr;
    IDeviceInfoManager* deviceInfo = nullptr;
    ICustomizeValueManager* customize = nullptr;
    IRealTimeCmdManager* realtime = nullptr;
    WlanRestoreRecord* wlan = nullptr;
};

class IPrinterSelectDialog {
public:
    virtual ~IPrinterSelectDialog() = default;
    // The dialog's copy of the application data record.
    virtual AppData& Record() = 0;
    // The first registered port whose device path ends in "/<portName>"; it
    // also becomes the selected port. Null when there is none.
    virtual const PortDescriptor* FindPortEntry(const std::wstring& portName) = 0;
    // Runs the communication test and keeps its result.
    virtual void TestCommunication(const PortDescriptor* port) = 0;
    virtual KQResult CommTestResult() const = 0;
    virtual KQResult OpenPort(const PortDescriptor* port) = 0;
    virtual void SetSelectedPort(const PortDescriptor* port) = 0;
    virtual std::wstring GetMatchedQueueName() = 0;
    virtual void SetDriverName(const std::wstring& name) = 0;
    virtual void SetDriverPrinter(const std::wstring& name) = 0;
    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
};

using PrinterSelectFactory =
    std::function<std::unique_ptr<IPrinterSelectDialog>(const PrinterSelectContext&)>;

// The real printer selection dialog.
std::unique_ptr<IPrinterSelectDialog> CreatePrinterSelectDialog(const PrinterSelectContext& ctx);

} // namespace kq
