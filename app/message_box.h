#pragma once
// The message service behind IMessageBox. The platform call sits behind a
// sink so that the kind and caption rules are tested without a window; the
// real sink (MessageBoxW) lives in app/message_box_show.cpp.

#include "kq/message_box.h"

#include <string>

namespace kq {

// The platform style a message kind selects.
UINT MessageBoxStyle(uint32_t kind) noexcept;

// Where CMessageBox sends the finished request.
class IMessageBoxSink {
public:
    virtual ~IMessageBoxSink() = default;
    // Shows a modal message box and returns its answer unchanged.
    virtual int Show(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) = 0;
};

// The sink that shows the real message box (app/message_box_show.cpp).
IMessageBoxSink& PlatformMessageBoxSink();

class CMessageBox : public IMessageBox {
public:
    // The sink must outlive this object.
    explicit CMessageBox(IMessageBoxSink& sink) : sink_(&sink) {}

    int Show(HWND owner, uint32_t kind, const wchar_t* text, const wchar_t* caption) override;

    void SetDefaultCaption(std::wstring caption) { defaultCaption_ = std::move(caption); }
    const std::wstring& DefaultCaption() const { return defaultCaption_; }

private:
    IMessageBoxSink* sink_;
    std::wstring defaultCaption_;
};

} // namespace kq
