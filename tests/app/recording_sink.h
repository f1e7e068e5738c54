#pragma once
// A message service sink for tests: answers every message box at once and
// keeps the texts, captions and styles it was asked to show; `whileOpen` runs
// once inside the next box, as if while the operator reads it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/message_box.h"

namespace kq::test {

class RecordingSink : public IMessageBoxSink {
public:
    int answer = IDOK;
    std::vector<std::wstring> texts;
    std::vector<std::wstring> captions;
    std::vector<UINT> styles;
    std::function<void()> whileOpen;
    int Show(HWND, const wchar_t* text, const wchar_t* caption, UINT style) override {
        texts.push_back(text ? text : L"");
        captions.push_back(caption ? caption : L"");
        styles.push_back(style);
        if (auto act = std::exchange(whileOpen, nullptr)) act();
        return answer;
    }
    std::size_t CountContaining(const std::wstring& part) const {
        std::size_t n = 0;
        for (const auto& t : texts)
            n += t.find(part) != std::wstring::npos;
        return n;
    }
};

} // namespace kq::test
