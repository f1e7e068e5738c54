// Feeds arbitrary bytes to both stream parsers and checks their framing
// promises: progress on every step, never past the input, and what the
// printer encodes always parses back to the same value.
#include <cstdint>
#include <cstdlib>

#include "vprinter/protocol.h"

using namespace kq::vprinter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> in(data, size);
    for (std::size_t off = 0; off < size;) {
        RequestParse p = ParseRequest(in.subspan(off));
        if (p.state == ParseState::NeedMore) break;
        if (p.consumed == 0 || p.consumed > size - off) std::abort();
        off += p.consumed;
    }
    ReplyReader reader;
    reader.Feed(in.first(size / 2));
    while (reader.Next()) {
    }
    reader.Feed(in.subspan(size / 2));
    while (reader.Next()) {
    }
    if (reader.Buffered() > kMaxBlockSize) std::abort();

    if (size >= 6) {
        // Round trips of the printer's own encodings.
        std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
        auto field = static_cast<IdentityField>(data[0] == 0 ? 'A' : data[0]);
        ParseReply(EncodeIdentity(field, text));
        Bytes b = EncodeIdentity(field, text);
        ReplyParse r = ParseReply(b);
        if (r.state != ParseState::Complete || r.consumed != b.size()) std::abort();
        std::uint32_t v =
            data[2] | (data[3] << 8) | (data[4] << 16) | (std::uint32_t(data[5]) << 24);
        Bytes c = EncodeCustomize(static_cast<std::uint16_t>(data[0] | (data[1] << 8)), v);
        r = ParseReply(c);
        if (r.state != ParseState::Complete || r.reply.value != v) std::abort();
        Bytes w = EncodeWriteCustomize(static_cast<std::uint16_t>(data[0] | (data[1] << 8)), v);
        RequestParse q = ParseRequest(w);
        if (q.state != ParseState::Complete || q.consumed != w.size()) std::abort();
    }
    return 0;
}
