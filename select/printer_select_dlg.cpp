// The printer selection dialog's window: screen texts, the printer list, and
// the buttons OK, Cancel, Delete Port and Select Language.
#include "select/printer_select_dlg.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/trace.h"
#include "fw/app.h"
#include "base/bounded.h"
#include "base/instance_property.h"
#include "base/text.h"
#include "comm/connection_manager.h"
#include "comm/kqc.h"
#include "comm/progress_dlg.h"
#include "kq/app_info.h"
#include "kq/engine_managers.h"
#include "kq/localize_manager.h"
#include "kq/message_box.h"
#include "kq/model_info.h"
#include "kq/model_info_manager.h"
#include "kq/request_app.h"
#include "lang/select_lang_dlg.h"
#include "res/resource.h"
#include "select/port_text.h"
#include "views/static_item.h"

namespace kq {

namespace {

constexpr const wchar_t* kNoFileClosing =
    L"Could not find the required files.\nClosing application.";
constexpr const wchar_t* kNoFileEnglish =
    L"Could not find the required files.\nDisplaying the screen in English.";
constexpr const wchar_t* kCannotCommunicate = L"Cannot communicate with the printer.";

} // namespace

HWND CPrinterSelectDlg::ProgressWindow() const noexcept {
    return progress_ ? progress_->hwnd() : nullptr;
}

std::wstring CPrinterSelectDlg::ModelName() const {
    const wchar_t* name = ctx_.appInfo ? ctx_.appInfo->GetModelName() : nullptr;
    return name ? name : L"";
}

std::wstring CPrinterSelectDlg::LoadFailedText() const {
    return ReplacePercentS(screenLang_.TextOr(LangTable::ScreenMessages, 3, kCannotCommunicate),
                           ModelName());
}

int CPrinterSelectDlg::Show(uint32_t kind, const std::wstring& text) const {
    if (!ctx_.messageBox) return IDOK;
    return ctx_.messageBox->Show(hwnd(), kind, text.c_str(), nullptr);
}

bool CPrinterSelectDlg::OnInitDialog() {
    Trace(L"OnInitDialog");
    // -1 means no queue is matched yet.
    matchedQueue_ = -1;

    // The language dialog starts from this record and the current language's texts.
    langDlg_->Data() = *data_;
    langDlg_->LangMgr().SelectLanguage(data_->langFolder, data_->langId, CLangResMgr::kEnglishUs);
    langDlg_->LangMgr().LoadScreen(L"SELECT_LANG_DLG");

    ::SetPropW(hwnd(), InstancePropertyName(ModelName()).c_str(), ::GetModuleHandleW(nullptr));

    if (ctx_.appInfo) {
        const wchar_t* name = ctx_.appInfo->GetUtilityName();
        const wchar_t* version = ctx_.appInfo->GetUtilityVersion();
        // A missing name or version leaves that part empty, for example " Ver.".
        SetText((std::wstring(name ? name : L"") + L" Ver." + (version ? version : L"")).c_str());
    }

    guide_ = std::make_unique<CStaticItem>();
    guide_->SubclassDlgItem(IDC_SELECT_MESSAGE, hwnd());
    guide_->SetBackgroundColor(::GetSysColor(COLOR_BTNFACE));
    picture_ = std::make_unique<CStaticPictureItem>();
    picture_->SubclassDlgItem(IDC_SELECT_PICTURE, hwnd());

    HWND list = Item(IDC_SELECT_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    // Without an add-port callback the Add Port button stays disabled.
    if (!ctx_.addPort) ::EnableWindow(Item(IDC_SELECT_ADD_PORT), FALSE);

    // When no language file is found, the dialog ends through the cancel path before it is ever
    // shown.
    if (ScreenLoad() == -1) {
        CancelPath();
        return true;
    }
    SetRowHeight();
    // The driver start modes hide the hint and both port buttons.
    if (DriverStartMode()) {
        for (int id : {IDC_SELECT_HINT, IDC_SELECT_ADD_PORT, IDC_SELECT_DELETE_PORT})
            ::ShowWindow(Item(id), SW_HIDE);
    }
    return true;
}

void CPrinterSelectDlg::SetRowHeight() {
    HWND list = Item(IDC_SELECT_LIST);
    RECT rc{};
    ::GetClientRect(list, &rc);
    const int perPage = ListView_GetCountPerPage(list);
    if (perPage <= 0) return;
    // For example, a 200-pixel client area showing 10 rows gives 20 * 120 / 100 = 24 pixels.
    // List-view rows are at least as tall as the small image, so a 1-pixel-wide image of that
    // height enlarges each row.
    const int height = (rc.bottom - rc.top) / perPage * 120 / 100;
    if (height <= 0) return;
    // The list view owns and destroys its small image list.
    HIMAGELIST images = ImageList_Create(1, height, ILC_COLOR, 1, 1);
    if (images) ListView_SetImageList(list, images, LVSIL_SMALL);
}

int CPrinterSelectDlg::ScreenLoad() {
    // A result of -1 means no usable file, and 1 means English is used instead of the requested
    // language.
    int r = screenLang_.SelectLanguage(data_->langFolder, data_->langId, CLangResMgr::kEnglishUs);
    if (r == -1) {
        Show(kMsgWarning, kNoFileClosing);
        return -1;
    }
    if (r == 1) {
        Show(kMsgWarning, kNoFileEnglish);
        // The record is switched to English so that later loads and WriteLanguage use it.
        data_->langId = CLangResMgr::kEnglishUs;
        CopyBounded(data_->langName, L"0409");
    }
    // The add-port texts follow the same language as the screen.
    portLang_.SelectLanguage(data_->langFolder, data_->langId, CLangResMgr::kEnglishUs);
    portLang_.LoadScreen(L"PORT_ADD_DLG");
    screenLang_.LoadScreen(L"PRT_SELECT_DLG");
    screenLang_.ApplyCaptions(hwnd());
    ::SendMessageW(Item(IDC_SELECT_HIDDEN_COMBO), CB_RESETCONTENT, 0, 0);
    screenLang_.FillComboBoxes(hwnd());
    screenLang_.ApplyListColumns(hwnd());
    Trace(L"startup: selection dialog texts");

    // The label reads "<Select text>: <language display name>", falling back to "Select" and
    // "English".
    languageLabel_ = screenLang_.TextOr(LangTable::ScreenStrings, 5, L"Select") + L": " +
                     langDlg_->LanguageDisplayName(data_->langId, L"English");
    ::SetWindowTextW(Item(IDC_SELECT_LANG_LABEL), languageLabel_.c_str());

    HWND list = Item(IDC_SELECT_LIST);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // Redraw is suspended while every row is removed and inserted, then the list is repainted
    // once.
    RefreshList();
    Trace(L"startup: printer list filled");
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    // Callers see 0 or 1 here; -1 has already returned.
    return r;
}

void CPrinterSelectDlg::RefreshList() {
    HWND list = Item(IDC_SELECT_LIST);
    // No row may outlive the descriptors it points at: take them out first.
    ListView_DeleteAllItems(list);
    // The refresh result is ignored: a failed registered refresh still shows the rows of the
    // previous lists.
    lists_->Refresh();

    select::RowSources sources;
    sources.screenString = [this](int id) -> std::optional<std::wstring> {
        std::wstring text;
        // A nonzero GetText result means the entry is missing, which makes BuildRows skip rows
        // that need it.
        if (screenLang_.GetText(LangTable::ScreenStrings, id, text) != 0) return std::nullopt;
        return text;
    };
    // A new checker per refresh makes the model store enumerate at most once for each refresh.
    sources.modelAvailable = select::ModelsListedOnce(ctx_.modelInfo);
    std::vector<select::PortRow> rows = lists_->BuildRows(sources);

    int widest = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = rows[i].text[0].data();
        // Each row carries its descriptor pointer, which is valid until the next RefreshList.
        item.lParam = reinterpret_cast<LPARAM>(rows[i].port);
        const int at = ListView_InsertItem(list, &item);
        // A failed insert skips that row's other columns.
        if (at < 0) continue;
        for (int col = 1; col < 4; ++col)
            ListView_SetItemText(list, at, col, rows[i].text[col].data());
        widest = std::max(widest, ListView_GetStringWidth(list, rows[i].text[0].c_str()));
    }
    // The first column gets 20 percent extra over its widest text, with a floor of 100. For
    // example, a widest text of 150 gives 180, and one of 60 gives 120.
    ListView_SetColumnWidth(list, 0, std::max(widest, 100) * 12 / 10);
    if (ListView_GetItemCount(list) > 0) {
        // The first row starts selected, so OK and Delete Port are enabled whenever the list has
        // rows.
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    UpdateButtons();
}

void CPrinterSelectDlg::UpdateButtons() {
    // OK and Delete Port both need a selected row.
    const BOOL any = ListView_GetNextItem(Item(IDC_SELECT_LIST), -1, LVNI_SELECTED) >= 0;
    ::EnableWindow(Item(IDOK), any);
    ::EnableWindow(Item(IDC_SELECT_DELETE_PORT), any);
}

PortDescriptor* CPrinterSelectDlg::SelectedRowPort() const {
    HWND list = Item(IDC_SELECT_LIST);
    const int sel = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (sel < 0) return nullptr;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = sel;
    if (!ListView_GetItem(list, &item)) return nullptr;
    return reinterpret_cast<PortDescriptor*>(item.lParam);
}

void CPrinterSelectDlg::OnOK() {
    Trace(L"OnBnClickedOk");
    fw::WaitCursor wait;
    // While a load runs, OK is ignored; the wait cursor shows only for this click.
    if (Loading()) return; // one load at a time
    PortDescriptor* port = SelectedRowPort();
    if (!port) {
        // Message 0 of the screen table, or the English text when it is missing.
        Show(kMsgWarning, screenLang_.TextOr(LangTable::ScreenMessages, 0,
                                             L"Please select the printer you want to setup."));
        return;
    }
    if (ctx_.modelInfo) ctx_.modelInfo->LoadModel(ModelName().c_str());
    // The engine hands back a result code, not an object the shell could call into.
    if (ctx_.deviceInfo) ctx_.deviceInfo->GetJOSNParser(0, 0);

    commStatus_ = kKqcOk;
    // commStatus_ is reset before each open attempt.
    const KQResult opened = OpenPort(port);
    if (opened != kKqcOk) {
        // Nothing is recorded and nothing loaded: the operator may choose again.
        OpenFailed(opened);
        return;
    }
    // The port and language are recorded only after the port has opened.
    SetSelectedPort(port);
    WriteLanguage();

    if (ctx_.modelInfo && ctx_.modelInfo->IsSupported(model_code::kDeviceInfoGroup) &&
        ctx_.deviceInfo) {
        const int kind = data_->selected.ifKind;
        const bool wx = FixedText(data_->selected.port.interfaceUnit) == L"WX-N07";
        // USB, Bluetooth and network ports use load mode 1, except a network port whose interface
        // unit is "WX-N07".
        const bool option = kind == kIfUsb || kind == kIfBluetooth || (kind == kIfNetwork && !wx);
        ctx_.deviceInfo->SetLoadMode(option ? 1 : 0);
        if (!ctx_.deviceInfo->IsLoad()) {
            // The dialog stays open while loading and is not finished here.
            StartLoading();
            return;
        }
    }
    Finish(IDOK); // nothing to load
}

void CPrinterSelectDlg::LoadFailed() {
    // Closing the port first keeps it from staying open behind the message.
    if (ctx_.connection) ctx_.connection->ClosePort();
    Show(kMsgWarning, LoadFailedText());
}

void CPrinterSelectDlg::OpenFailed(KQResult result) {
    if (ctx_.connection) ctx_.connection->ClosePort();
    // Every failure except port-in-use shows the same load-failed text with the model name.
    if (result != kKqcPortInUse) {
        Show(kMsgWarning, LoadFailedText());
        return;
    }
    // The port-in-use message comes from the application's own screen table, loaded in the current
    // language just for this message.
    CLangResMgr appTexts;
    appTexts.SelectLanguage(data_->langFolder, data_->langId, CLangResMgr::kEnglishUs);
    appTexts.LoadScreen(L"KQ_UTILITY_APP");
    Show(kMsgWarning, PortInUseText(appTexts));
}

std::wstring PortInUseText(const CLangResMgr& appTexts) {
    return appTexts.TextOr(LangTable::ScreenMessages, 4,
                           L"Cannot launch the printer because it is in use by another "
                           L"application.");
}

void CPrinterSelectDlg::OnCancel() {
    // While loading, Cancel and Escape are ignored.
    if (Loading()) return; // the worker still uses the engine
    CancelPath();
}

void CPrinterSelectDlg::CancelPath() {
    // Cancelling still saves the language choice.
    WriteLanguage();
    Finish(IDCANCEL);
}

void CPrinterSelectDlg::Finish(INT_PTR result) {
    // The result is stored before the dialog ends so it can be read afterwards.
    endResult_ = result;
    EndDialog(result);
}

bool CPrinterSelectDlg::OnCommand(WORD id, WORD code, HWND control) {
    switch (id) {
    case IDC_SELECT_ADD_PORT:
        OnAddPort();
        return true;
    case IDC_SELECT_DELETE_PORT:
        OnDeletePort();
        return true;
    case IDC_SELECT_LANGUAGE:
        OnSelectLanguage();
        return true;
    default:
        // All other commands, including OK and Cancel, go to the base dialog.
        return fw::Dialog::OnCommand(id, code, control);
    }
}

void CPrinterSelectDlg::OnAddPort() {
    if (!ctx_.addPort || Loading()) return;
    auto port = std::make_unique<PortDescriptor>();
    // The callback fills the descriptor and receives the button's caption. Returning false means
    // nothing was added.
    if (!ctx_.addPort(hwnd(), GetText(Item(IDC_SELECT_ADD_PORT)), *port)) return;
    // A descriptor with no interface name adds nothing.
    if (port->interfaceName[0] == L'\0' || !ctx_.comm) return;
    const KQResult r = ctx_.comm->KQC_AddPort(port.get());
    if (r != kKqcOk) {
        Trace(L"KQC_AddPort failed");
        return;
    }
    RefreshList();
    // Rows are matched by text, so the local descriptor may be freed once this method returns.
    SelectRowOf(*port);
}

void CPrinterSelectDlg::SelectRowOf(const PortDescriptor& port) {
    HWND list = Item(IDC_SELECT_LIST);
    const int rows = ListView_GetItemCount(list);
    // A row matches when both its interface name and port name are equal to the added port's.
    for (int row = 0; row < rows; ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (!ListView_GetItem(list, &item)) continue;
        const auto* p = reinterpret_cast<const PortDescriptor*>(item.lParam);
        if (!p || FixedText(p->interfaceName) != FixedText(port.interfaceName) ||
            FixedText(p->portName) != FixedText(port.portName))
            continue;
        // Index -1 clears the selection and focus of every row before the match is selected.
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, row, FALSE);
        UpdateButtons();
        return;
    }
}

void CPrinterSelectDlg::OnDeletePort() {
    // The question is asked before the selection is checked. Delete Port is enabled only when a
    // row is selected.
    if (Show(kMsgYesNo, screenLang_.TextOr(LangTable::ScreenMessages, 1,
                                           L"Do you really want to delete the selected port?")) ==
        IDNO)
        return;
    PortDescriptor* port = SelectedRowPort();
    if (!port || !ctx_.comm || !ctx_.comm->IsLoaded()) return;
    // The list is rebuilt only when the library removes the port.
    if (ctx_.comm->KQC_RemovePort(port) == kKqcOk) RefreshList();
}

void CPrinterSelectDlg::OnSelectLanguage() {
    if (langDlg_->DoModal(hwnd()) != IDOK) return;
    fw::WaitCursor wait;
    ILocalizeManager* localize = ctx_.localize;
    // Without a direct localize manager, the dialog asks the request application for the service,
    // and the pointer may stay null.
    if (!localize && ctx_.requestApp) {
        void* service = nullptr;
        ctx_.requestApp->GetService(kServiceLocalize, &service);
        localize = static_cast<ILocalizeManager*>(service);
    }
    if (localize) localize->SetLanguage(langDlg_->LanguageId());
    data_->langId = langDlg_->LanguageId();
    CopyBounded(data_->langName, langDlg_->LanguageName());
    // ScreenLoad reloads every text and the list in the new language. A missing file ends the
    // dialog as a cancel.
    if (ScreenLoad() == -1) CancelPath();
}

LRESULT CPrinterSelectDlg::OnNotify(const NMHDR* header) {
    if (!header || header->idFrom != IDC_SELECT_LIST) return 0;
    switch (header->code) {
    case LVN_ITEMCHANGED:
        UpdateButtons();
        break;
    case NM_DBLCLK:
        // A double-click on an empty area has iItem -1 and is ignored.
        if (reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem >= 0) OnOK();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CPrinterSelectDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<const NMHDR*>(lp));
    case WM_TIMER:
        // Other timer ids are swallowed without action.
        if (wp == kProgressTimer) OnProgressTick();
        return 0;
    case kMsgProgress:
        if (progress_) progress_->SetPos(static_cast<int>(wp));
        return 0;
    case kMsgPhase:
        OnPhase(wp);
        return 0;
    case kMsgLoaded:
        OnLoaded(static_cast<int32_t>(wp));
        return 0;
    case WM_DESTROY:
        ::RemovePropW(hwnd(), InstancePropertyName(ModelName()).c_str());
        break;
    default:
        break;
    }
    return fw::Dialog::WindowProc(msg, wp, lp);
}

} // namespace kq
