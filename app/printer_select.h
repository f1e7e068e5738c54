#pragma once
// What start-up needs of the printer selection dialog. The real dialog is
// adapted to it in printer_select_adapter.cpp; start-up tests give their own.

#include <functional>
#include <memory>
#include <string>

#include "kq/app_data.h"
#include "kq/kqcomm.h"

namespace kq {

// What the dialog is given: see select/printer_select_dlg.h.
struct PrinterSelectContext;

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

// Made with a copy of the application data record and the services.
using PrinterSelectFactory = std::function<std::unique_ptr<IPrinterSelectDialog>(
    const AppData& record, const PrinterSelectContext& ctx)>;

// The real printer selection dialog.
std::unique_ptr<IPrinterSelectDialog> CreatePrinterSelectDialog(const AppData& record,
                                                                const PrinterSelectContext& ctx);

} // namespace kq
