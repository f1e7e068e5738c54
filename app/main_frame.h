#pragma once
// The main window: a fixed-size frame split into the status strip, the menu
// tree beside the content pane, and the batch save strip; and the message hub
// of the shell. Setting views, plug-ins and panes send it the messages of
// kq/main_frame.h; it relays them to the pane concerned, runs the
// communication dialog during printer operations and decides whether the
// application may close.
//
// The frame's work is spread over main_frame.cpp (creation, layout, message
// table), main_frame_relay.cpp (relays, connect), main_frame_comm.cpp
// (communication dialog and wait) and main_frame_close.cpp (closing, backup
// export).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_layout.h"
#include "app/util_panes.h"
#include "comm/comm_state_dlg.h"
#include "comm/kqc.h"
#include "fw/frame.h"
#include "kq/request_app.h"
#include "lang/lang_res_mgr.h"
#include "views/panes.h"

namespace kq {

class IDeviceInfoManager;
class ICustomizeValueManager;

// What the backup export at close is given.
struct BackupExportRequest {
    HWND frame = nullptr;
    IDeviceInfoManager* deviceInfo = nullptr;    // engine 1
    ICustomizeValueManager* customize = nullptr; // engine 3
    int32_t startMode = 0;
    AppData* record = nullptr;
    const MenuList* menu = nullptr;
    std::wstring sourceFile;        // empty when the menu entry named no existing file
    std::wstring outputFile;        // where the export writes (a file of its own, see the frame)
    std::wstring modelText;         // query code 1 of the model information
    std::wstring deviceName;        // the command line's value 700; empty when it carries none
    bool exportCertificate = false; // the model reports Support/ExportCertificate
    // Runs the job's writing of the file while the communication dialog's
    // animation plays and the thread keeps pumping messages; empty: on a
    // thread of its own with the windows painted. Its answer is the work's.
    std::function<int32_t(const std::function<int32_t()>& work)> runBehindDialog;
};
// 0 written; anything else failed (-5002 the backup library is missing).
using BackupExporter = std::function<int32_t(const BackupExportRequest&)>;

struct MainFrameEnv {
    IRequestApp* app = nullptr;  // the services (GetService)
    AppData* record = nullptr;   // handed to the panes when they are made
    KQC* comm = nullptr;         // the communication binding; null when none is held
    KQResult commStatus = 0;     // the communication test result of start-up
    PaneFactories panes;         // empty members: the shell's views
    BackupExporter exportBackup; // empty: RunBackupExport (app/backup_export.h)
    Scale scale{0.0, 0.0};       // 0: the screen's pixels per logical inch / 96
    // Seam for tests: adjusts each new communication dialog (its clock, its
    // poll) once its window exists and before its timers start.
    std::function<void(CCommStateDlg&)> prepareCommDialog;
};

class CMainFrame : public fw::FrameWnd, public IMainFrameHost {
public:
    static constexpr UINT kAboutCommand = 0xE140;
    static constexpr UINT kCommDialogTemplate = IDD_COMM_STATE;

    explicit CMainFrame(MainFrameEnv env);
    ~CMainFrame() override;

    // The frame's added operations, in this order: the error-type query
    // passed on to the status view, request routing to a menu entry, and the
    // application's service lookup.
    virtual int32_t ErrorTypeQuery(WPARAM wp, LPARAM lp);
    virtual int32_t RouteRequest(int32_t code, intptr_t argument);
    int32_t GetService(uint32_t type, void** out) override;

    // IMainFrameHost
    HWND FrameWindow() const override { return hwnd(); }
    HWND ContentPane() const override { return content_ ? content_->hwnd() : nullptr; }
    void OnMenuSize(int width, int height) override;
    void ConnectPanes(AppData* record) override;

    // What tests and the picture command look at.
    IStatusPane* StatusPane() const noexcept { return status_.get(); }
    IMenuPane* MenuPane() const noexcept override { return menu_.get(); }
    void SetLongOperation(bool running) override;
    bool LongOperationRunning() const override { return longOperations_ > 0; }
    IBatchSavePane* BatchSavePane() const noexcept { return batch_.get(); }
    CUtilDummyView* Content() const noexcept { return content_; }
    CCommStateDlg* CommDialog() const noexcept { return commDlg_.get(); }
    Scale GetScale() const noexcept { return scale_; }
    const MainLayout& Layout() const noexcept { return layout_; }
    const CUtilSplitterWnd& OuterSplitter() const noexcept { return outer_; }
    const CUtilSplitterWnd& InnerSplitter() const noexcept { return inner_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void RecalcLayout() override;

protected:
    bool PreCreateWindow(CREATESTRUCTW& cs) override;
    int OnCreate(CREATESTRUCTW* cs) override;
    bool OnCreateClient() override;
    void OnClose() override;

private:
    // main_frame.cpp
    void OnSizing(RECT* rect);
    bool OnSysCommand(WPARAM command);
    void OnDestroy();
    void ShowAbout();
    void PrepareSystemMenu();
    void MakePanes();
    // main_frame_relay.cpp
    LRESULT Relay(UINT msg, WPARAM wp, LPARAM lp, bool& handled);
    int32_t CurrentEntryCall(int32_t code);
    LRESULT PrinterInfoQuery(HWND listener, PrinterInfoState* out);
    void PrinterInfoChanged(WPARAM reads, LPARAM result);
    // main_frame_comm.cpp
    LRESULT OnOpenCommDialog(HWND owner);
    LRESULT OnCommWait(const CommWaitRecord* record, HWND disable);
    int32_t RunBehindCommDialog(const std::function<int32_t()>& work);
    void ResumeStatus();
    // main_frame_close.cpp
    bool Busy() const;
    void CloseIfPending();
    bool MayClose();
    void ExportBackupAtClose();
    int32_t ExportTo(const BackupExportRequest& request, const std::wstring& target);
    int Ask(uint32_t kind, const std::wstring& text);
    template <typename T> T* Service(uint32_t type) {
        void* p = nullptr;
        GetService(type, &p);
        return static_cast<T*>(p);
    }
    bool CommLoaded() const noexcept { return env_.comm && env_.comm->IsLoaded(); }

    MainFrameEnv env_;
    Scale scale_;
    CLangResMgr lang_; // "MAIN_WINDOW"
    std::wstring property_;
    AppData* record_ = nullptr; // given at connect
    CUtilSplitterWnd outer_;
    CUtilSplitterWnd inner_;
    std::unique_ptr<IStatusPane> status_;
    std::unique_ptr<IMenuPane> menu_;
    std::unique_ptr<IBatchSavePane> batch_;
    std::unique_ptr<fw::Window> contentOwner_;
    CUtilDummyView* content_ = nullptr;
    std::unique_ptr<CCommStateDlg> commDlg_;
    int longOperations_ = 0;    // the batch write's run (SetLongOperation)
    bool closePending_ = false; // a close came while Busy()
    bool closing_ = false;      // within MayClose
    bool menuReported_ = false;
    int menuWidth_ = 0;
    int menuHeight_ = 0;
    MainLayout layout_;
    // The windows told after every printer information read (kMsgPrinterInfoQuery).
    std::vector<HWND> infoListeners_;
};

} // namespace kq
