#pragma once
// The owner of a screen's form views: the same kind of object that carries a
// plug-in's entry points (the shell's own screens use it directly). It
// creates its views in the content pane at initialisation and gives them
// their context: the main frame, the content pane and the application data
// record.

#include <windows.h>

#include <memory>
#include <vector>

#include "kq/app_data.h"
#include "kq/command_line.h"
#include "kq/plugin_data.h"
#include "lang/lang_res_mgr.h"
#include "views/common_form_view.h"

namespace kq {

// The header template of a controller's own data block.
struct BlockHeaderTemplate {
    int32_t id = 0x10001;
    int32_t kind = 0x10000;
    int32_t size = 0;
};

class CFormViewCtrl {
public:
    CFormViewCtrl();
    virtual ~CFormViewCtrl();
    CFormViewCtrl(const CFormViewCtrl&) = delete;
    CFormViewCtrl& operator=(const CFormViewCtrl&) = delete;

    // The controller's operations, in this order after the destructor.
    virtual int32_t Reserved1() { return 1; }
    virtual int32_t Reserved2(int32_t* out) {
        if (out) *out = 0;
        return 1;
    }
    // FORMVIEWDLL_CallFunction's default: code 6 answers 1, any other -9995.
    virtual int32_t CallFunction(int32_t code, intptr_t argument);
    // Asks every view in turn, passing the previous answer on; the last answer.
    virtual int32_t ReadPrinterSettings();
    virtual int32_t Reserved3() { return 0; }
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Mark() { marked_ = true; }
    // Runs at initialisation before the views are created; a controller adds
    // views it makes only then here (the batch save controller does).
    virtual void OnCreateViews() {}
    // Fills a 32-byte data block header from the template or from three values.
    void FillHeader(PluginBlockHeader* header) const;
    static void FillHeader(PluginBlockHeader* header, int32_t id, int32_t kind, int32_t size);

    // 0 done; -3 already initialised; any other answer of Prepare ends it.
    int32_t Initialize(HWND mainFrame, HWND contentPane, AppData* record);
    // The preparation query; 0 lets initialisation go on.
    virtual int32_t Prepare() { return 0; }

    // Views the controller owns; added before Initialize (or in OnCreateViews).
    CCommonFormView* AddView(std::unique_ptr<CCommonFormView> view);
    const std::vector<std::unique_ptr<CCommonFormView>>& Views() const noexcept { return views_; }

    HWND MainFrame() const noexcept { return mainFrame_; }
    HWND ContentPane() const noexcept { return contentPane_; }
    AppData* Record() const noexcept { return record_; }
    ICommandLineInfo* CommandLine() const noexcept { return commandLine_; }
    const CLangResMgr& CommonTexts() const noexcept { return lang_; }
    const BlockHeaderTemplate& HeaderTemplate() const noexcept { return header_; }
    BlockHeaderTemplate& HeaderTemplate() noexcept { return header_; }
    bool Initialized() const noexcept { return initialized_; }
    bool Marked() const noexcept { return marked_; }

private:
    bool CreateViewWindow(CCommonFormView& view, UINT id);

    std::vector<std::unique_ptr<CCommonFormView>> views_;
    HWND mainFrame_ = nullptr;
    HWND contentPane_ = nullptr;
    AppData* record_ = nullptr;
    ICommandLineInfo* commandLine_ = nullptr;
    CLangResMgr lang_;
    BlockHeaderTemplate header_;
    bool initialized_ = false;
    bool marked_ = false;
};

} // namespace kq
