#pragma once
// The batch save strip below the menu tree: one button that writes the
// settings of every setting screen to the printer in one run, shown when a
// plug-in supports the batch save (function 35) and never in the file modes;
// the changed flags the plug-ins report (kMsgSettingsChanged and Written).
// The run itself is the hidden CBatchSaveView's, made by the pane's own
// form-view controller. docs/batch-save.md.

#include <memory>

#include "base/clock.h"
#include "fw/dialog.h"
#include "lang/lang_res_mgr.h"
#include "views/batch_result.h"
#include "views/form_view_ctrl.h"
#include "views/panes.h"

namespace kq {

class CBatchSaveView;

// The controller whose view-creation hook makes the batch save view.
class CBatchSaveViewCtrl : public CFormViewCtrl {
public:
    CBatchSaveView* View() const noexcept { return view_; }

protected:
    void OnCreateViews() override;

private:
    CBatchSaveView* view_ = nullptr;
};

struct BatchSaveOptions {
    Clock* clock = nullptr; // the run's waits; null: the system clock
};

class CUtilBatchSaveView : public fw::FormView, public IBatchSavePane {
public:
    static constexpr COLORREF kLineColour = 9117968; // red 16, green 33, blue 139

    CUtilBatchSaveView(const PaneContext& context, BatchSaveOptions options = {});
    ~CUtilBatchSaveView() override;

    // IBatchSavePane
    HWND Window() const override { return hwnd(); }
    void OnInitialUpdate() override;
    void Connect(IMainFrameHost* frame, AppData* record, IMessageBox* messages,
                 IAppInfo* appInfo, IModelInfoManager* modelInfo) override;
    void MarkChanged(int32_t mask) override;
    void ClearChanged() override;
    uint8_t ChangedByte() const override { return changed_; }
    int32_t ChangedMask() const override { return mask_; }
    bool Initialized() const override { return initialized_; }
    void EnableButton(bool enable) override;
    // Set once a run ended with the certificate plug-in's answer 1, whose
    // message tells the operator to close the utility.
    bool MayCloseWithoutAsking() const override { return closeWithoutAsking_; }

    // What tests and the picture command look at.
    HWND Button() const { return Item(kButtonId); }
    CBatchSaveView* RunView() const { return ctrl_.View(); }
    bool Running() const noexcept { return running_; }

    // The button: confirmation, consent of the current screen, the run, its result.
    void OnSaveAll();

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    bool OnCommand(WORD id, WORD code, HWND control) override;

private:
    static const int kButtonId;

    HWND Frame() const;
    const MenuList* Menu() const;
    bool ButtonWanted();
    BatchTexts Texts() const;
    std::wstring UtilityName() const;
    void ShowResult(const BatchRun& run);
    void OnEraseBackground(HDC dc);

    PaneContext context_;
    BatchSaveOptions options_;
    IMainFrameHost* host_ = nullptr;
    AppData* record_ = nullptr;
    IMessageBox* messages_ = nullptr;
    IAppInfo* appInfo_ = nullptr;
    IModelInfoManager* modelInfo_ = nullptr;
    CLangResMgr lang_; // "UTIL_BATCH_SAVE_VIEW"
    CBatchSaveViewCtrl ctrl_;
    uint8_t changed_ = 0;
    int32_t mask_ = 0;
    bool initialized_ = false;
    bool closeWithoutAsking_ = false;
    bool running_ = false;
    bool created_ = false; // CreateView's own call of OnInitialUpdate comes before the connect
};

// The frame's pane factory.
std::unique_ptr<IBatchSavePane> MakeBatchSaveView(const PaneContext& context,
                                                  BatchSaveOptions options = {});

} // namespace kq
