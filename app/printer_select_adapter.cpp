// The real printer selection dialog behind the start-up interface.

#include "app/printer_select.h"

#include "base/bounded.h"
#include "select/printer_select_dlg.h"

namespace kq {

namespace {

// Forwards each start-up call to the CPrinterSelectDlg it owns.
class PrinterSelectAdapter : public IPrinterSelectDialog {
public:
    PrinterSelectAdapter(const AppData& record, const PrinterSelectContext& ctx) {
        // The record and context are given before any other call can reach the dialog.
        dlg_.SetContext(record, ctx);
    }
    AppData& Record() override { return dlg_.AppDataCopy(); }
    const PortDescriptor* FindPortEntry(const std::wstring& portName) override {
        return dlg_.FindPortEntry(portName.c_str());
    }
    // The library takes descriptors by address; the dialog's own copies stay unchanged.
    void TestCommunication(const PortDescriptor* port) override {
        // port is dereferenced, so a null port cannot be passed. The copy lives only for this
        // call.
        PortDescriptor copy = *port;
        dlg_.TestCommunication(&copy);
    }
    KQResult CommTestResult() const override { return dlg_.CommunicationStatus(); }
    KQResult OpenPort(const PortDescriptor* port) override {
        PortDescriptor copy = *port;
        return dlg_.OpenPort(&copy);
    }
    void SetSelectedPort(const PortDescriptor* port) override { dlg_.SetSelectedPort(port); }
    std::wstring GetMatchedQueueName() override {
        // A zero-filled 260-character buffer receives the name. The result is empty when the
        // dialog reports no match.
        wchar_t name[260] = {};
        return dlg_.GetMatchedQueueName(name) ? std::wstring(FixedText(name)) : std::wstring();
    }
    void SetDriverName(const std::wstring& name) override { dlg_.SetDriverName(name.c_str()); }
    void SetDriverPrinter(const std::wstring& name) override {
        dlg_.SetDriverPrinter(name.c_str());
    }
    int DoModal() override {
        // The device list is prepared on every call, right before the dialog is shown.
        dlg_.PrepareDeviceList();
        return static_cast<int>(dlg_.DoModal());
    }

private:
    CPrinterSelectDlg dlg_;
};

} // namespace

std::unique_ptr<IPrinterSelectDialog> CreatePrinterSelectDialog(const AppData& record,
                                                                const PrinterSelectContext& ctx) {
    return std::make_unique<PrinterSelectAdapter>(record, ctx);
}

} // namespace kq
