// Splits the input into UTF-16 arguments and feeds them to the switch parser,
// then asks every text back through the copy-out protocol with small buffers.
#include "app/command_line_parse.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An odd trailing byte is dropped; the rest is taken as UTF-16 code units.
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);

    kq::CommandLineFields<char16_t> fields;
    std::size_t start = 0;
    // The <= bound makes the text after the last newline, even an empty input, one more argument,
    // and only that one is passed as last.
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view arg(text.data() + start, end - start);
        const bool isSwitch = !arg.empty() && (arg[0] == u'/' || arg[0] == u'-');
        kq::ParseParam<char16_t>(fields, isSwitch ? arg.substr(1) : arg, isSwitch,
                                 end == text.size());
        start = end + 1;
    }
    // The parser must never keep a text longer than its limit, whatever it is fed.
    if (fields.portName.size() > kq::kSwitchTextMax ||
        fields.queueName.size() > kq::kSwitchTextMax ||
        fields.portText.size() > kq::kSwitchTextMax ||
        fields.targetText.size() > kq::kTargetTextMax)
        __builtin_trap();

    // The first byte picks a capacity from 0 to 7; 0 is passed as a null buffer.
    const uint32_t capacity = size > 0 ? data[0] % 8 : 0;
    for (const std::u16string* s :
         {&fields.portName, &fields.queueName, &fields.targetText, &fields.noteText}) {
        // Exactly the capacity: ASan reports any write past it.
        auto buffer = std::make_unique<char16_t[]>(capacity);
        uint32_t length = capacity;
        const bool copied = kq::CopyOutValue<char16_t>(*s, s == &fields.queueName,
                                                       capacity ? buffer.get() : nullptr, &length);
        // A successful copy must reproduce the whole text and terminate it.
        if (copied &&
            (std::u16string_view(buffer.get(), s->size()) != *s || buffer[s->size()] != u'\0'))
            __builtin_trap();
    }
    return 0;
}
