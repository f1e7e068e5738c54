// The message service's real message box.
#include "app/message_box.h"

namespace kq {

namespace {
class PlatformSink final : public IMessageBoxSink {
public:
    int Show(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) override {
        return ::MessageBoxW(owner, text ? text : L"", caption ? caption : L"", style);
    }
};
} // namespace

IMessageBoxSink& PlatformMessageBoxSink() {
    static PlatformSink sink;
    return sink;
}

} // namespace kq
