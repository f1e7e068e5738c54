#pragma once
// A message service sink for tests: answers every message box at once and
// keeps the texts it was asked to show.

#include <string>
#include <vector>

#include "app/message_box.h"

namespace kq::test {

class RecordingSink : public IMessageBoxSink {
public:
    int answer = IDOK;
    std::vector<std::wstring> texts;
    int Show(HWND, const wchar_t* text, const wchar_t*, UINT) override {
        texts.push_back(text ? text : L"");
        return answer;
    }
};

} // namespace kq::test
