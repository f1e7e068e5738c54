#pragma once
// Owner-styled static controls of the shell's dialogs: a label with its own
// bold font and background colour, and a picture drawn with a transparent
// colour. Both subclass an existing static control of a dialog.

#include "fw/gdi.h"
#include "fw/window.h"

namespace kq {

class CStaticItem : public fw::Window {
public:
    // Takes the parent's font at weight 700; a font made earlier is released.
    void MakeBold();
    // Only before the first colour request: the brush is made once.
    void SetBackgroundColor(COLORREF colour) noexcept { background_ = colour; }
    COLORREF BackgroundColor() const noexcept { return background_; }
    HFONT BoldFont() const noexcept { return font_.get(); }
    HBRUSH BackgroundBrush() const noexcept { return brush_.get(); }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    LRESULT OnCtlColor(UINT msg, HDC dc);

    fw::Font font_;
    fw::Brush brush_;
    COLORREF background_ = RGB(240, 240, 240);
};

class CStaticPictureItem : public fw::Window {
public:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void OnPaint();
};

} // namespace kq
