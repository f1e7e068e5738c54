/*
 * Runs the add-port dialog. The constructor makes every page object up front; OnInitDialog wires
 * the services, and BuildOfferedPages creates windows only for the listed page numbers, giving
 * each created page the next selector button. Selecting a page hides the old one, shows the new
 * one and searches its ports, which decides whether Test and OK are enabled. Both buttons go
 * through StartValidation, which takes input away and proves the port on a worker thread; the
 * thread posts Validated back, which restores input and then ends with IDOK, reports success or
 * warns.
 */
#include "ports/add_port_dlg.h"

#include <cstring>
#include <exception>

#include "base/trace.h"
#include "comm/connection_manager.h"
#include "fw/task.h"
#include "kq/app_info.h"
#include "kq/engine_managers.h"
#include "kq/localize_manager.h"
#include "kq/message_box.h"
#include "kq/model_info_manager.h"
#include "kq/request_app.h"
#include "res/resource.h"

namespace kq {

namespace {

constexpr const wchar_t* kScreen = L"ADD_PORT_DLG";
constexpr int kFirstSelector = IDC_ADDPORT_PAGE1;
constexpr int kLastSelector = IDC_ADDPORT_PAGE5;
// Where a page sits in the dialog's client area, in pixels at 96 dpi.
constexpr int kPageX = 11;
constexpr int kPageY = 91;

struct MessageText {
    int id;
    const wchar_t* fallback;
};
// Fallback texts that ShowMessage uses when the language table has none for the id.
constexpr MessageText kMessages[] = {
    {0, L"Communication with the printer succeeded."},
    {1, L"Cannot communicate with the printer."},
    {2, L"The printer on this port is not a model that this utility supports."},
    {3, L"No port was found."},
};

// Scales a 96-dpi offset by the screen's vertical dpi, using 96 without a DC or with a
// non-positive value: at 192 dpi kPageY 91 becomes 182.
int ScaledForDpi(HWND w, int px) {
    HDC dc = ::GetDC(w);
    const int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ::ReleaseDC(w, dc);
    return ::MulDiv(px, dpi > 0 ? dpi : 96, 96);
}

} // namespace

CAddPortDlg::CAddPortDlg(const PortPageMaker& makePage)
    : fw::Dialog(IDD_ADD_PORT), result_(std::make_unique<PortDescriptor>()) {
    // A missing maker, or one returning null, leaves that slot null; Page then returns null and
    // BuildOfferedPages skips the number.
    for (int n = 0; n < ports::kPageCount; ++n)
        pages_[static_cast<std::size_t>(n)] = makePage ? makePage(n) : nullptr;
}

// When the posted result was dropped, validating_ is still true, so the wait cursor begun in
// StartValidation is ended here.
CAddPortDlg::~CAddPortDlg() {
    // A proof still running uses the application's connection: let it end first.
    if (worker_.joinable()) worker_.join();
    if (validating_) fw::EndWaitCursor();
}

CPortSettingsBase* CAddPortDlg::Page(int pageNumber) const {
    if (pageNumber < 0 || pageNumber >= ports::kPageCount) return nullptr;
    return pages_[static_cast<std::size_t>(pageNumber)].get();
}

CPortSettingsBase* CAddPortDlg::OfferedPage(int index) const {
    if (index < 0 || index >= OfferedCount()) return nullptr;
    return offered_[static_cast<std::size_t>(index)];
}

void* CAddPortDlg::Service(uint32_t type) const {
    void* service = nullptr;
    if (services_.requestApp) services_.requestApp->GetService(type, &service);
    return service;
}

bool CAddPortDlg::OnInitDialog() {
    if (!caption_.empty()) SetText(caption_.c_str());
    if (auto* localize = static_cast<ILocalizeManager*>(Service(kServiceLocalize)))
        localize->PrepareScreen(kScreen, lang_);
    connection_ = static_cast<IConnectionManager*>(Service(kServiceConnection));
    lang_.ApplyCaptions(hwnd());
    for (auto& page : pages_)
        if (page) page->SetServices(services_);

    BuildOfferedPages();
    // current_ is non-negative only when some page was created; with none there is nothing to
    // prove, so Test and OK stay disabled.
    if (current_ >= 0) {
        SelectPage(kFirstSelector + current_);
    } else {
        ::EnableWindow(Item(IDC_ADDPORT_TEST), FALSE);
        ::EnableWindow(Item(IDOK), FALSE);
    }
    return true;
}

void CAddPortDlg::BuildOfferedPages() {
    auto* appInfo = static_cast<IAppInfo*>(Service(kServiceAppInfo));
    wchar_t list[260] = {};
    wchar_t fallback[260] = {};
    if (appInfo) {
        appInfo->GetValue(L"Port", L"PortList", list, 260);
        appInfo->GetValue(L"Port", L"DefaultPort", fallback, 260);
    }
    // An empty PortList falls back to the built-in list; DefaultPort only picks which offered page
    // starts.
    const std::vector<int> numbers = ports::OfferedPages(list[0] ? list : ports::kDefaultPortList);
    const std::optional<int> preferred = ports::DefaultPage(fallback);
    KQC* comm = connection_ ? connection_->GetComm() : nullptr;
    HWND frame = Item(IDC_ADDPORT_PAGE_FRAME);
    const int x = ScaledForDpi(hwnd(), kPageX), y = ScaledForDpi(hwnd(), kPageY);

    for (int number : numbers) {
        CPortSettingsBase* page = Page(number);
        // A page that already has a window was created earlier in this loop.
        if (!page || page->hwnd()) continue; // no page of this kind here, or listed twice
        page->SetAppInfo(appInfo);
        page->SetComm(comm);
        page->SetLangMgr(&lang_);
        // A page that fails to create is left out, so buttons stay contiguous: the n-th offered
        // page always owns button kFirstSelector + n.
        if (!page->CreatePage(hwnd(), x, y)) continue;
        page->Show(false);
        // Right after the frame, so Tab reaches the page's controls before the buttons below.
        if (frame)
            ::SetWindowPos(page->hwnd(), frame, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        offered_.push_back(page);
        HWND button = Item(kFirstSelector + OfferedCount() - 1);
        ::SetWindowTextW(button, page->GetTitle().c_str());
        ::ShowWindow(button, SW_SHOW);
        // current_ holds the button position of the preferred page, not its page number.
        if (preferred && *preferred == number) current_ = OfferedCount() - 1;
    }
    if (!offered_.empty() && current_ < 0) current_ = 0;
}

// Takes a button id; ids without an offered page are ignored. The old page is hidden before
// current_ changes, and with current_ at -1 there is none to hide.
void CAddPortDlg::SelectPage(int buttonId) {
    const int index = buttonId - kFirstSelector;
    if (index < 0 || index >= OfferedCount()) return;
    if (CPortSettingsBase* old = OfferedPage(current_)) old->Show(false);
    current_ = index;
    CPortSettingsBase* page = OfferedPage(current_);
    ::CheckRadioButton(hwnd(), kFirstSelector, kLastSelector, buttonId);
    page->Show(true);
    ::RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The search result is not used here; UpdateButtons asks the page for HasPorts instead.
    page->Search(); // every change of page lists its ports anew
    UpdateButtons();
}

bool CAddPortDlg::ShowPage(int pageNumber) {
    CPortSettingsBase* page = Page(pageNumber);
    for (int i = 0; i < OfferedCount(); ++i) {
        if (OfferedPage(i) == page) {
            SelectPage(kFirstSelector + i);
            return true;
        }
    }
    return false;
}

void CAddPortDlg::UpdateButtons() {
    CPortSettingsBase* page = OfferedPage(current_);
    const BOOL any = page && page->HasPorts();
    ::EnableWindow(Item(IDC_ADDPORT_TEST), any);
    ::EnableWindow(Item(IDOK), any);
}

void CAddPortDlg::RunSearch() {
    CPortSettingsBase* page = OfferedPage(current_);
    // No search while a proof runs, since both use the connection.
    if (!page || validating_) return;
    const bool found = page->Search();
    UpdateButtons();
    if (!found) ShowMessage(3, kMsgWarning);
}

void CAddPortDlg::ShowMessage(int id, uint32_t kind) {
    const wchar_t* fallback = L"";
    for (const MessageText& m : kMessages)
        if (m.id == id) fallback = m.fallback;
    const std::wstring text = lang_.TextOr(LangTable::ScreenMessages, id, fallback);
    auto* box = static_cast<IMessageBox*>(Service(kServiceMessageBox));
    // The message box service of the application is preferred over the one given with the
    // services.
    if (!box) box = services_.messageBox;
    if (box) box->Show(hwnd(), kind, text.c_str(), nullptr);
}

void CAddPortDlg::StartValidation(After after) {
    CPortSettingsBase* page = OfferedPage(current_);
    // Nothing listed, nothing to prove (Enter in an empty page comes here too).
    if (validating_ || !page || !page->HasPorts()) return;
    // Cleared before each proof, so a failed or abandoned proof leaves Result zeroed.
    std::memset(result_.get(), 0, sizeof *result_);
    auto port = std::make_shared<PortDescriptor>();
    page->GetPortDescriptor(port.get());

    ports::ValidationServices services;
    services.connection = connection_;
    services.model = static_cast<IModelInfoManager*>(Service(kServiceModelInfo));
    services.appInfo = static_cast<IAppInfo*>(Service(kServiceAppInfo));
    services.engines = static_cast<IEngineManager*>(Service(kServiceEngines));

    // The printer may take seconds to answer: the dialog stays painted, without input.
    validating_ = true;
    // Remembered so that Validated can give focus back once input is restored.
    focusBefore_ = ::GetFocus();
    inputOff_ = std::make_unique<fw::InputOff>(hwnd());
    fw::BeginWaitCursor();
    // Assigning to a std::thread that is still joinable terminates the program, so any earlier
    // worker is joined first.
    if (worker_.joinable()) worker_.join();
    HWND self = hwnd();
    try {
        // services and the shared port are captured by value; the shared_ptr keeps the descriptor
        // alive for both the thread and the posted task.
        worker_ = std::thread([this, self, after, services, port] {
            // Starts as NoPrinter so that an exception thrown by ValidatePort is reported as no
            // printer.
            ports::Validation outcome = ports::Validation::NoPrinter;
            try {
                outcome = ports::ValidatePort(services, *port);
            } catch (const std::exception& e) {
                fw::TraceFault(L"add-port validation", e.what());
            } catch (...) {
                fw::TraceFault(L"add-port validation", nullptr);
            }
            // Dropped, not run, when the dialog is gone meanwhile.
            fw::PostTask(self, [this, after, outcome, port] { Validated(after, outcome, *port); });
        });
    } catch (const std::exception& e) {
        // No thread to be had: the port stays unproven, and the dialog usable.
        fw::TraceFault(L"add-port validation", e.what());
        // Called on the UI thread when no thread could be started; worker_ is then not joinable,
        // so the join in Validated is skipped.
        Validated(after, ports::Validation::NoPrinter, *port);
    }
}

void CAddPortDlg::Validated(After after, ports::Validation outcome, const PortDescriptor& port) {
    // Posting is the worker's last step, so this join returns promptly.
    if (worker_.joinable()) worker_.join(); // it posted this as its last step
    validating_ = false;
    fw::EndWaitCursor();
    inputOff_.reset();
    // Focus goes back only to a control still inside the dialog and enabled.
    if (focusBefore_ && ::IsChild(hwnd(), focusBefore_) && ::IsWindowEnabled(focusBefore_))
        ::SetFocus(focusBefore_);
    switch (outcome) {
    case ports::Validation::Ok:
        *result_ = port;
        // Close comes from OK and ends the dialog; Report comes from Communication Test and only
        // shows the success message.
        if (after == After::Close)
            EndDialog(IDOK);
        else
            ShowMessage(0, kMsgInformation);
        break;
    case ports::Validation::NoPrinter:
        ShowMessage(1, kMsgWarning);
        break;
    case ports::Validation::Unsupported:
        ShowMessage(2, kMsgWarning);
        break;
    }
}

void CAddPortDlg::OnOK() {
    StartValidation(After::Close);
}

void CAddPortDlg::OnCancel() {
    if (validating_) return; // the proof still uses the connection
    fw::Dialog::OnCancel();
}

bool CAddPortDlg::OnCommand(WORD id, WORD code, HWND control) {
    // Every notification from a selector button is handled here, but only a click changes the
    // page.
    if (id >= kFirstSelector && id <= kLastSelector) {
        if (code == BN_CLICKED) SelectPage(id);
        return true;
    }
    switch (id) {
    case IDC_ADDPORT_TEST:
        StartValidation(After::Report);
        return true;
    case IDC_ADDPORT_SEARCH:
        RunSearch();
        return true;
    default:
        return fw::Dialog::OnCommand(id, code, control);
    }
}

LRESULT CAddPortDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // Messages sent by the pages: the default action goes the OK way, and a search request runs
    // RunSearch.
    case ports::kMsgPageDefault:
        OnOK();
        return 0;
    case ports::kMsgPageSearch:
        RunSearch();
        return 0;
    default:
        return fw::Dialog::WindowProc(msg, wp, lp);
    }
}

bool RunAddPortDialog(HWND owner, const std::wstring& caption, const AddPortServices& services,
                      PortDescriptor& port) {
    // Result is copied into port before dlg is destroyed at the end of this function.
    auto dlg = std::make_unique<CAddPortDlg>();
    dlg->SetCaption(caption);
    dlg->SetServices(services);
    if (dlg->DoModal(owner) != IDOK) return false;
    port = dlg->Result();
    return true;
}

} // namespace kq
