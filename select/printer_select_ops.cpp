// The printer selection dialog's operations that start-up also uses without
// showing the dialog: finding a port by name, testing and opening it,
// recording the selection, and the matched driver queue.
#include "select/printer_select_dlg.h"

#include <commctrl.h>

#include <cstring>

#include "base/bounded.h"
#include "comm/kqc.h"
#include "comm/port_opener.h"
#include "comm/progress_dlg.h"
#include "kq/command_line.h"
#include "lang/select_lang_dlg.h"
#include "res/resource.h"
#include "select/port_text.h"
#include "views/static_item.h"

namespace kq {

CPrinterSelectDlg::CPrinterSelectDlg()
    : fw::Dialog(IDD_PRINTER_SELECT), data_(std::make_unique<AppData>()),
      langDlg_(std::make_unique<CSelectLangDlg>()) {
    library_ = std::make_unique<select::KqcPortLibrary>(nullptr);
    lists_ = std::make_unique<select::CPortLists>(*library_);
}

CPrinterSelectDlg::~CPrinterSelectDlg() {
    // The windows go first, so that no message handled while the worker ends
    // reaches this object.
    notifyWindow_ = nullptr;
    progress_.reset();
    DestroyWindow();
    CancelWorker();
}

void CPrinterSelectDlg::SetContext(const AppData& data, const PrinterSelectContext& context) {
    *data_ = data;
    ctx_ = context;
    // The lists keep a reference to the library: replace the lists with it.
    auto library = std::make_unique<select::KqcPortLibrary>(ctx_.comm);
    auto lists = std::make_unique<select::CPortLists>(*library);
    lists->SetFilter(DriverStartMode() ? 1 : 0);
    lists->SetDriverName(driverName_);
    lists->SetDriverPrinter(driverPrinter_);
    lists_ = std::move(lists);
    library_ = std::move(library);
}

bool CPrinterSelectDlg::DriverStartMode() const noexcept {
    return data_->startMode == kStartDriver || data_->startMode == kStartDriverLogo;
}

void CPrinterSelectDlg::SetDriverName(const wchar_t* name) {
    driverName_ = name ? name : L"";
    lists_->SetDriverName(driverName_);
}

void CPrinterSelectDlg::SetDriverPrinter(const wchar_t* name) {
    driverPrinter_ = name ? name : L"";
    lists_->SetDriverPrinter(driverPrinter_);
}

PortDescriptor* CPrinterSelectDlg::FindPortEntry(const wchar_t* portName) {
    std::wstring_view name = portName ? portName : L"";
    // One refresh, then the search: the result points into the lists it built.
    // With the window up, the list's rows are rebuilt from them as well.
    if (hwnd())
        RefreshList();
    else
        lists_->RefreshRegistered();
    PortDescriptor* found = lists_->FindRegisteredByTail(name);
    if (found) matchedQueue_ = lists_->FindQueueByTailPrefix(name);
    SetSelectedPort(found);
    return found;
}

KQResult CPrinterSelectDlg::TestCommunication(PortDescriptor* port) {
    KQResult r;
    if (!port)
        r = kKqcNullPort;
    else if (!ctx_.comm || !ctx_.comm->IsLoaded())
        r = kKqcNotLoaded;
    else
        r = ctx_.comm->KQC_CommunicationTest(port);
    commStatus_ = r;
    return r;
}

PortOpenRule CPrinterSelectDlg::OpenRule() {
    PortOpenRule rule;
    rule.select = PortSelect::StopOnFailure;
    rule.openMode = 1;
    rule.attempts = 1;
    rule.alsoAccepted = kKqcOpenAccepted;
    rule.initialize = true;
    return rule; // every failure answers the library's own code
}

KQResult CPrinterSelectDlg::OpenPort(PortDescriptor* port) {
    if (!ctx_.comm) return port ? kKqcNotLoaded : kKqcNullPort;
    return OpenPortByRule(*ctx_.comm, port, OpenRule()).result;
}

void CPrinterSelectDlg::SetSelectedPort(const PortDescriptor* port) {
    if (!port) return;
    if (port != &data_->selected.port)
        std::memcpy(&data_->selected.port, port, sizeof(PortDescriptor));
    if (int kind = select::InterfaceKind(FixedText(port->interfaceName)))
        data_->selected.ifKind = kind;
}

bool CPrinterSelectDlg::GetMatchedQueueName(wchar_t* buffer) {
    if (!buffer) return false;
    std::memset(buffer, 0, kAppTextLen * sizeof(wchar_t));
    const auto& queues = lists_->Queues();
    if (matchedQueue_ < 0 || matchedQueue_ >= static_cast<int>(queues.size())) return false;
    CopyBounded<wchar_t>(buffer, kAppTextLen, queues[static_cast<std::size_t>(matchedQueue_)].name);
    return true;
}

void CPrinterSelectDlg::WriteLanguage() const {
    std::wstring_view folder = FixedText(data_->appFolder);
    if (folder.empty()) return; // never a relative SETTING.INI in some other folder
    std::wstring file(folder);
    file += L"SETTING.INI";
    ::WritePrivateProfileStringW(L"LANGUAGE", L"LANGID", data_->langName, file.c_str());
}

} // namespace kq
