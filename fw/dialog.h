#pragma once
// Dialogs from resource templates: modal (DoModal), modeless (Create), modeless
// run in a modal loop of their own (RunModalLoop), and child dialogs used as
// pages. The dialog window is subclassed at WM_INITDIALOG, so a dialog handles
// every message in WindowProc like any other Window.
//
// Every dialog, modal ones included, runs on the framework's own message
// loops, so PreTranslateMessage (and IsDialogMessage) always applies. A modal
// dialog disables its owner while it runs, as the platform's dialog box does.

#include "fw/window.h"

namespace fw {

class Dialog : public Window {
public:
    explicit Dialog(UINT templateId) noexcept : templateId_(templateId) {}

    UINT TemplateId() const noexcept { return templateId_; }
    // The module whose template is used (ResourceInstance() when not set):
    // plug-in screens come from their own module.
    void SetResourceModule(HINSTANCE module) noexcept { module_ = module; }
    HINSTANCE ResourceModule() const noexcept { return module_ ? module_ : ResourceInstance(); }

    // Runs the dialog modally, owned by the top-level window of `parent`,
    // which is disabled meanwhile; the result of EndDialog, or -1 when it
    // could not be created (or the loop ended by WM_QUIT before EndDialog).
    INT_PTR DoModal(HWND parent = nullptr);
    // Creates it modeless (a page when the template has the child style).
    bool Create(HWND parent);
    // Runs a modal loop for a modeless dialog until EndDialog; the caller
    // disables whatever should not take input meanwhile.
    INT_PTR RunModalLoop();

    // Ends DoModal or RunModalLoop; a plain modeless dialog is destroyed.
    void EndDialog(INT_PTR result);
    bool IsModal() const noexcept { return modal_; }
    bool InModalLoop() const noexcept { return inLoop_; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    bool PreTranslateMessage(MSG* msg) override;

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // WM_COMMAND; true when handled. The default maps IDOK and IDCANCEL.
    virtual bool OnCommand(WORD id, WORD code, HWND control);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    UINT templateId_;
    HINSTANCE module_ = nullptr;
    bool modal_ = false;
    bool inLoop_ = false;
    bool ended_ = false;
    INT_PTR result_ = 0;
};

// A child dialog that fills a pane: the form view of a document/view layout.
class FormView : public Dialog {
public:
    using Dialog::Dialog;
    // Creates the view as a child with the given id, covering `rect` of the parent.
    bool CreateView(HWND parent, UINT id, const RECT& rect);
    // Called once after creation, before the view is shown.
    virtual void OnInitialUpdate() {}
};

// For a window that hosts dialogs of other modules as children (the content
// pane hosts plug-in screens): gives a keyboard message meant for one of
// those child dialogs, or for a control in it, to IsDialogMessage of that
// dialog, so Tab, Enter, Escape and mnemonics work there. True when taken.
bool PreTranslateForChildDialog(HWND host, MSG* msg);

} // namespace fw
