#pragma once
// The main window's panes as the main frame sees them, and the frame as the
// panes see it. The status strip (status view), the menu tree (menu view) and
// the batch save strip (batch save view) each implement their interface; the
// frame creates them through factories, places them in its splitters, relays
// the messages of kq/main_frame.h to them and calls these operations.
//
// Start: the frame creates all panes, then runs their initial updates in the
// order status, menu, batch save. The menu view reads its definitions there,
// reports its size (OnMenuSize) and connects the panes (ConnectPanes), which
// gives the status and batch save panes what they need before the batch save
// pane's own initial update.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kq/app_data.h"
#include "kq/app_info.h"
#include "kq/kqcomm.h"
#include "kq/main_frame.h"
#include "kq/message_box.h"
#include "kq/model_info_manager.h"
#include "kq/plugin_exports.h"

namespace kq {

class IMenuPane;
class KQC;

// What the panes may ask of the main frame.
class IMainFrameHost {
public:
    virtual ~IMainFrameHost() = default;
    virtual HWND FrameWindow() const = 0;
    // The content pane that hosts the setting screens (the plug-ins' pane).
    virtual HWND ContentPane() const = 0;
    // The menu view has built its tree: the width of its pane and the height
    // of its top-level items. 0 for an empty tree is allowed: the frame lays
    // the window out with each size at least 1.
    virtual void OnMenuSize(int width, int height) = 0;
    // Called once by the menu view after it read its definitions: refreshes
    // the status labels, hands the record to the panes, reads the printer's
    // settings (when it communicates) and starts the status monitoring.
    virtual void ConnectPanes(AppData* record) = 0;
    // The application's service lookup (IRequestApp::GetService).
    virtual int32_t GetService(uint32_t type, void** out) = 0;
    // The menu pane (the status view takes the plug-ins' settings readers
    // from it); null until the panes exist.
    virtual IMenuPane* MenuPane() const { return nullptr; }
    // A long printer operation: the batch write, whose worker lets the
    // printer restart and reconnects the port itself while the GUI thread
    // waits in the communication dialog. The batch save pane calls
    // SetLongOperation(true) before the run starts (before its own reconnect
    // on the GUI thread) and SetLongOperation(false) once the run has ended,
    // before it shows the result. Calls nest (a count).
    virtual void SetLongOperation(bool running) { (void)running; }
    // True while a long operation runs. The status view asks it before its
    // recovery: while it is true the view runs no recovery of its own (no
    // LoadPrinterAllSetting, no closing or reopening of the port, no
    // operation of its own through the communication lock, which the run's
    // GUI thread holds), whatever status word or link loss it evaluates; a
    // lost link seen meanwhile is the restart the run waits for.
    virtual bool LongOperationRunning() const { return false; }
};

class IPane {
public:
    virtual ~IPane() = default;
    virtual HWND Window() const = 0;
    // Once, after every pane exists (order: status, menu, batch save).
    virtual void OnInitialUpdate() = 0;
};

// The status strip. Besides these operations it answers the status messages
// the frame passes on (kMsgStatusRefresh ... kMsgStatusSecondValue).
//
// The batch write (the batch save pane) makes the printer restart and waits
// for it on its worker. What it needs from the status view: monitoring paused
// while its worker runs (the communication wait pauses it, as for every
// operation), and no recovery of the view's own for the whole run, which the
// view learns from IMainFrameHost::LongOperationRunning(). After a run on a
// model that restarts after new settings the pane posts kMsgStatusRefresh
// through the frame.
class IStatusPane : public IPane {
public:
    virtual void SetRecord(AppData* record) = 0;
    // The current error type and the error type whose text is shown.
    virtual void SetErrorTypes(int32_t current, int32_t shown) = 0;
    // Reads every setting of the printer for the setting screens (1 done).
    virtual int32_t LoadPrinterAllSetting() = 0;
    // Registers the status callbacks and switches automatic status on; also
    // the resume after a printer operation.
    virtual void StartMonitoring() = 0;
    // Unregisters the status callbacks before a printer operation.
    virtual void PauseMonitoring() = 0;
    // The battery status procedure and its context, which the frame
    // registers with the communication library after each start.
    virtual BatteryStatusProc BatteryProc() const = 0;
    virtual void* BatteryContext() = 0;
};

// One shown menu entry's FORMVIEWDLL_ReadPrinterSettings, for the printer
// information view's worker thread. Valid while the menu pane exists.
struct PrinterSettingsReader {
    int32_t itemId = 0;
    PFN_FORMVIEWDLL_ReadPrinterSettings read = nullptr;
};

// The menu tree.
class IMenuPane : public IPane {
public:
    // Set by the frame while a printer operation runs: no screen change.
    virtual void SetLocked(bool locked) = 0;
    virtual bool Locked() const = 0;
    // Request routing: function 1 copies the entry's display name into the
    // buffer the argument points to (256 characters); any other function
    // goes to the entry's CallFunction. -9995 no such shown entry.
    virtual int32_t RouteRequest(int32_t itemId, int32_t function, intptr_t argument) = 0;
    // CallFunction of the current entry: 1 when there is none (or it has no
    // module), -5002 module not loaded, -9995 no CallFunction, else its answer.
    virtual int32_t CallCurrent(int32_t code, intptr_t argument) = 0;
    // ChangeMenuState of the current entry's plug-in (1 leave, 2 become
    // current); its answer, 0 when there is no current entry.
    virtual int32_t ChangeCurrentState(int32_t state) = 0;
    // The shown entries; valid while the pane exists. The batch save view
    // calls their callFunction with the step codes from its worker thread.
    virtual const MenuList* Menu() const = 0;
    // ReadPrinterSettings of every shown entry whose module is loaded, in
    // menu order. Taken on the GUI thread; the readers are then called on
    // the printer information view's worker while the GUI thread waits in
    // the communication dialog (the menu is locked meanwhile).
    virtual std::vector<PrinterSettingsReader> PrinterSettingsReaders() const { return {}; }
    // Finalizes and unloads every plug-in (shown and hidden entries, in that
    // order). The frame calls it when it is destroyed, before any pane's or
    // plug-in screen's window goes; the pane's destruction does it otherwise.
    virtual void ReleasePlugins() {}
};

// The batch save strip.
class IBatchSavePane : public IPane {
public:
    // At connect time: the frame, the record and the services it works with.
    virtual void Connect(IMainFrameHost* frame, AppData* record, IMessageBox* messages,
                         IAppInfo* appInfo, IModelInfoManager* modelInfo) = 0;
    // The changed flags (kMsgSettingsChanged, kMsgSettingsWritten, kMsgSettingsChangedQuery).
    virtual void MarkChanged(int32_t mask) = 0;
    virtual void ClearChanged() = 0;
    virtual uint8_t ChangedByte() const = 0;
    virtual int32_t ChangedMask() const = 0;
    // After its initial update (kMsgBatchSaveButton waits for it).
    virtual bool Initialized() const = 0;
    virtual void EnableButton(bool enable) = 0;
    // The flag of its current view that lets the window close without asking.
    virtual bool MayCloseWithoutAsking() const = 0;
};

// What a pane is made with.
struct PaneContext {
    HWND parent = nullptr; // the splitter
    UINT id = 0;           // the pane's child id in it
    IMainFrameHost* host = nullptr;
    AppData* record = nullptr; // the application data record
    KQC* comm = nullptr;       // the communication binding; null when none is held
};

struct PaneFactories {
    std::function<std::unique_ptr<IStatusPane>(const PaneContext&)> status;
    std::function<std::unique_ptr<IMenuPane>(const PaneContext&)> menu;
    std::function<std::unique_ptr<IBatchSavePane>(const PaneContext&)> batchSave;
};

} // namespace kq
