#pragma once
// Dialogs from resource templates: modal (DoModal), modeless (Create), modeless
// run in a modal loop of their own (RunModalLoop), and child dialogs used as
// pages. The dialog window is subclassed at WM_INITDIALOG, so a dialog handles
// every message in WindowProc like any other Window.

#include "fw/window.h"

namespace fw {

class Dialog : public Window {
public:
    explicit Dialog(UINT templateId) noexcept : templateId_(templateId) {}

    UINT TemplateId() const noexcept { return templateId_; }

    // Runs the dialog modally; the result of EndDialog, or -1 when it could not be created.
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
    bool modal_ = false;
    bool inLoop_ = false;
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

} // namespace fw
