#pragma once
// The main window's document, content view and splitter.
//
// CUtlDoc: an empty document.
// CUtilDummyView: the content pane that hosts the setting screens. It has no
//   content of its own; after each size change it sends the same WM_SIZE to
//   the screens placed in it (its children, not the controls inside them,
//   whose own layout an edit control would take from those figures), so they
//   follow its size; and it
//   gives keyboard messages to the dialogs of other modules placed in it
//   (plug-in screens), so Tab, Enter and mnemonics work there.
// CUtilSplitterWnd: a static splitter that cannot be dragged, panes 1 pixel
//   apart, each gap outlined in 0xF0F0F0.

#include "fw/frame.h"
#include "fw/scroll_view.h"
#include "fw/splitter.h"

namespace kq {

class CUtlDoc : public fw::Document {};

class CUtilDummyView : public fw::ScrollView {
public:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    bool PreTranslateMessage(MSG* msg) override;
};

class CUtilSplitterWnd : public fw::SplitterWnd {
public:
    static constexpr COLORREF kGapColour = 0xF0F0F0;

    bool CreateStatic(HWND parent, int rows, int cols, UINT id);
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    void DrawGap(HDC dc, const RECT& gap) override;
};

} // namespace kq
