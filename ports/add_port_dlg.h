#pragma once
// The add-port dialog: a row of selector buttons, one per offered interface
// page, above the current page. Which pages are offered, and which one first,
// comes from "Port"/"PortList" and "DefaultPort" of the application
// information. On OK (or Communication Test) the chosen port is proven on a
// worker thread while the dialog stays painted with its input off; OK ends
// the dialog with the proven descriptor only when the proof succeeded.
//
//   CAddPortDlg dlg;
//   dlg.SetCaption(addPortButtonText);
//   dlg.SetServices({requestApp, messageBox, wlanRestore});
//   if (dlg.DoModal(parent) == IDOK) register(dlg.Result());

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fw/app.h"
#include "fw/dialog.h"
#include "lang/lang_res_mgr.h"
#include "ports/page_table.h"
#include "ports/port_lists.h"
#include "ports/port_page.h"
#include "ports/port_validation.h"

namespace kq {

class IConnectionManager;

// Which page object a page number is; null for a number without a page.
using PortPageMaker = std::function<std::unique_ptr<CPortSettingsBase>(int pageNumber)>;

class CAddPortDlg : public fw::Dialog {
public:
    // The pages come from `makePage` (the program's page table unless a test
    // puts its own page in), one per page number, made with the dialog.
    explicit CAddPortDlg(const PortPageMaker& makePage = ports::MakePortPage);
    ~CAddPortDlg() override;

    void SetCaption(std::wstring caption) { caption_ = std::move(caption); }
    void SetServices(const AddPortServices& services) { services_ = services; }

    // The proven port after the dialog ended with OK; zeroed otherwise.
    const PortDescriptor& Result() const noexcept { return *result_; }

    // For tests and the picture command.
    CPortSettingsBase* Page(int pageNumber) const;
    int OfferedCount() const noexcept { return static_cast<int>(offered_.size()); }
    CPortSettingsBase* OfferedPage(int index) const;
    int CurrentIndex() const noexcept { return current_; }
    // Shows the offered page of that number as its button would; false when it is not offered.
    bool ShowPage(int pageNumber);
    bool Validating() const noexcept { return validating_; }
    const CLangResMgr& Texts() const noexcept { return lang_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    enum class After { Report, Close };

    void BuildOfferedPages();
    void SelectPage(int buttonId);
    void RunSearch();
    void UpdateButtons();
    void StartValidation(After after);
    void Validated(After after, ports::Validation outcome, const PortDescriptor& port);
    void ShowMessage(int id, uint32_t kind);
    void* Service(uint32_t type) const;

    std::wstring caption_;
    AddPortServices services_;
    CLangResMgr lang_; // ADD_PORT_DLG
    IConnectionManager* connection_ = nullptr;
    std::array<std::unique_ptr<CPortSettingsBase>, ports::kPageCount> pages_;
    std::vector<CPortSettingsBase*> offered_; // in button order
    int current_ = -1;
    std::unique_ptr<PortDescriptor> result_;

    // The proof in progress: its thread, and the dialog's input taken away meanwhile.
    std::thread worker_;
    std::unique_ptr<fw::InputOff> inputOff_;
    HWND focusBefore_ = nullptr;
    bool validating_ = false;
};

// Runs the dialog modally over `owner`; true with the proven port in `port` after OK.
bool RunAddPortDialog(HWND owner, const std::wstring& caption, const AddPortServices& services,
                      PortDescriptor& port);

} // namespace kq
