#pragma once
// The screen of a setting list: every setting of the model in a list (its
// switch or id, its name, its value), the value of the selected one in a
// combo box, and Read, Defaults and Apply. Reading and applying run behind
// the main window's communication dialog (RunOperation); the list shows the
// controller's values.

#include <string>
#include <vector>

#include "fw/gdi.h"
#include "standins/plugins/common/screen_controls.h"
#include "standins/plugins/common/setting_list_ctrl.h"
#include "standins/plugins/common/shown_read.h"
#include "views/base_form_view.h"

namespace kq::screens {

class CSettingListView : public CBaseFormView {
public:
    // Posted to itself when the screen is shown with values not yet read.
    static constexpr UINT kMsgReadWhenShown = WM_APP + 1;

    explicit CSettingListView(CSettingListCtrl& ctrl);
    ~CSettingListView() override;

    const wchar_t* ScreenName() const override;
    void OnInitialUpdate() override;

    // The rows and the value box from the controller's values.
    void Refresh();
    // Reads the printer's values once the screen shows, unless they are known
    // or there is no printer; while another operation holds the printer the
    // read waits for it (shown_read.h). Leaving the screen drops a read that
    // still waits.
    void ReadWhenShown();
    void StopReadWhenShown();
    // Printer work behind the communication dialog: the operation's result
    // (1 done). Read with `discard` replaces the screen's changes by what the
    // printer holds; Apply writes the changes and the printer restarts.
    int RunRead(bool discard);
    int RunApply();

    const std::vector<SettingItem>& Items() const noexcept { return items_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    struct Job {
        enum class Kind { Read, Apply } kind = Kind::Read;
        KeyValues writes;
        KeyValues results;
    };
    static int Work(void* view);
    int DoJob();
    int Run(Job::Kind kind);
    int Read(bool discard);
    void OnReadWhenShown();
    bool PrinterBusy() const;
    void OnRowSelected();
    void OnValueChosen();
    std::vector<std::wstring> RowTexts(const SettingValues& values, const SettingItem& item) const;
    void ShowStatus(const SettingValues& values);
    std::wstring Text(int id) const;

    CSettingListCtrl& ctrl_;
    std::vector<SettingItem> items_;
    Job job_;
    AnchoredControls layout_;
    fw::Font titleFont_;
    int statusOverride_ = 0; // text shown instead of the state until the next change
    ShownRead shownRead_;
    bool running_ = false; // an operation of this screen runs (below on the stack)
};

} // namespace kq::screens
