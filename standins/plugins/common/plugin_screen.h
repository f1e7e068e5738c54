#pragma once
// The controller of a setting-screen plug-in: the form-view controller that
// carries the module's entry points (plugin_exports.cpp forwards every
// FORMVIEWDLL_ export to it), with what every screen of ours shares: its
// data block in the shell's plug-in data manager, the save flag, the change
// reports to the main window, showing and hiding its one view, its menu name.
//
// Threads: the entry points come on the GUI thread, except ReadPrinterSettings
// (the printer information view's worker) and the batch write's steps (the
// batch save view's worker). Those never touch a window: they post to the
// view (fw::PostTask).

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "kq/engine_managers.h"
#include "kq/model_info.h"
#include "kq/plugin_exports.h"
#include "standins/plugins/common/model_settings.h"
#include "standins/plugins/common/screen_ids.h"
#include "views/base_form_view.h"
#include "views/form_view_ctrl.h"

namespace kq::screens {

class CPluginScreen : public CFormViewCtrl {
public:
    CPluginScreen(int32_t blockId, int32_t blockSize);
    ~CPluginScreen() override;

    // GetPluginInfo's record.
    PluginInfo BlockInfo() const;

    // ----------------------------------------------------------- entry points
    // kMenuStateEnter: refreshes the view from the block and shows it;
    // kMenuStateLeave: hides it. Never refuses.
    virtual int32_t ChangeMenuState(int32_t state);
    virtual int32_t CheckMenuState() { return 0; }
    HWND ActiveView() const;
    // Writes the default image of the block (our own id only).
    virtual void SetDefaultData(int32_t blockId) = 0;
    // The menu name: the screen's title text (MenuNameText() of its language
    // screen), whatever the key. -8 with *needed set when there is no buffer or it is
    // too small, 0 with the name copied.
    int32_t GetMenuName(const wchar_t* key, int32_t keyLength, wchar_t* buffer,
                        int32_t bufferLength, int32_t* needed);
    // 6 show query (-8000 when the model gives the screen nothing to show),
    // 35 batch save supported (1), 49 refresh from the block (1), 50 consent
    // (1); every other code -9995.
    int32_t CallFunction(int32_t code, intptr_t argument) override;

    // ------------------------------------------------------ for the screens
    CBaseFormView* View() const;
    IPluginDataMgr* Data() const;
    // No printer to talk to: offline file mode, or no communication binding.
    bool Offline() const;
    // The model information (from the main frame), null without one.
    IModelInfo* Model() const noexcept { return model_; }
    // An engine of the registry, held until the screen goes (null when missing).
    void* Engine(int32_t type);

    // The block: read into `image` (false when there is none or it is short),
    // and written (with the save flag set when `worthKeeping`).
    bool ReadOwnBlock(void* image, int32_t size) const;
    void WriteOwnBlock(void* image, int32_t size, bool worthKeeping);
    // kMsgSettingsChanged with the mask; kMsgSettingsWritten.
    void ReportChanged(int32_t mask) const;
    void ReportWritten() const;

protected:
    // Prepare runs before the view is created: the services, then PrepareScreen.
    int32_t Prepare() final;
    virtual int32_t PrepareScreen() { return 0; }
    // The model has something for the screen to show (the show query).
    virtual bool HasContent() const { return true; }
    // Refresh the view from the block (code 49, becoming current).
    virtual void Refresh() {}
    // The screen string that names the screen (its title).
    virtual int MenuNameText() const { return 0; }

private:
    int32_t blockId_;
    int32_t blockSize_;
    IModelInfo* model_ = nullptr;
    IEngineManager* engines_ = nullptr;
    std::vector<int32_t> heldEngines_;
};

// The communication lock around printer work on a worker thread that is not
// the framework's own: taken when it is free, so no other operation starts
// meanwhile; when another thread holds it, that thread's printer operation is
// the one that called us (the printer information view's read, the batch
// write), and the work goes on within it instead of waiting for itself.
class OptionalCommLock {
public:
    explicit OptionalCommLock(_RTL_CRITICAL_SECTION* lock) noexcept;
    ~OptionalCommLock();
    OptionalCommLock(const OptionalCommLock&) = delete;
    OptionalCommLock& operator=(const OptionalCommLock&) = delete;
    bool Held() const noexcept { return held_; }

private:
    _RTL_CRITICAL_SECTION* lock_;
    bool held_ = false;
};

// The model information as the lookup the group readers take.
ModelLookup LookupOf(IModelInfo* model);

// Runs `work` on the view's thread: at once when called there, else posted
// (dropped when the view is gone).
void OnViewThread(HWND view, std::function<void()> work);

} // namespace kq::screens
