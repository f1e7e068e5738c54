// Feeds arbitrary bytes, in pieces the input chooses, through the splitter and
// the interpreter, and checks what the interpreter promises for any input:
// no crash, every receipt within its bounds, pictures whose rows are all there.
#include <cstdint>
#include <cstdlib>

#include "vprinter/print_commands.h"
#include "vprinter/print_interp.h"

using namespace kq::vprinter;

namespace {

void Check(const std::vector<Receipt>& receipts) {
    for (const auto& r : receipts) {
        if (r.height < 0 || r.height > PrintInterpreter::kMaxHeight) std::abort();
        if (r.notes.size() > PrintInterpreter::kMaxNotes + 1) std::abort();
        std::size_t items = 0;
        for (const auto& band : r.bands) {
            if (band.y < 0 || band.y + band.h > r.height) std::abort();
            items += band.glyphs.size() + band.fills.size() + band.bits.size();
            for (const auto& b : band.bits) {
                if (!b.rows || b.w <= 0 || b.h <= 0) std::abort();
                if (b.rows->size() < std::size_t((b.w + 7) / 8) * b.h) std::abort();
                if (std::int64_t(b.w) * b.sx > PrintInterpreter::kMaxWidth) std::abort();
            }
        }
        if (items > PrintInterpreter::kMaxItems) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    PrintSetup setup;
    setup.width = 64 + (data[1] % 8) * 64;
    std::span<const std::uint8_t> in(data + 2, size - 2);
    PrintInterpreter interp(setup, 4096);
    CommandSplitter splitter;
    std::size_t requests = 0;
    for (std::size_t at = 0; at < in.size(); at += piece) {
        splitter.Feed(in.subspan(at, std::min(piece, in.size() - at)),
                      [&](const CommandSplitter::Item& item) {
                          if (item.kind == CommandSplitter::Item::Kind::Print)
                              interp.Feed(item.bytes, item.offset);
                          else
                              ++requests;
                      });
        Check(interp.TakeReceipts());
    }
    // Only an unfinished command's header stays behind.
    if (splitter.Offset() > in.size() || in.size() - splitter.Offset() >= kMaxCommandHeader)
        std::abort();
    // The interpreter alone, over the raw bytes, keeps the same promises.
    PrintInterpreter raw(setup, 4096);
    raw.Feed(in, 0);
    raw.EndJob();
    Check(raw.TakeReceipts());
    interp.PowerOn();
    Check(interp.TakeReceipts());
    return 0;
}
