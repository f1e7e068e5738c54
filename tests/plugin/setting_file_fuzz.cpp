// Fuzzes the setting file's parser two ways.
//  - The input as a file: nothing may crash or read past the bytes; every
//    block kept is well formed, and the kept blocks together take no more
//    memory than the file holds; written again, they read back unchanged.
//  - The input as a recipe: blocks built from it are written, the file is
//    damaged in one place, and no block outside the damage may be lost.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugin/setting_file.h"

using namespace kq::setting_file;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok) {
    if (!ok) std::abort();
}

std::int32_t IntAt(const std::uint8_t* at) {
    std::int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

Bytes Write(const std::vector<Block>& blocks, std::int32_t count) {
    auto header = FileHeader(0x10000, 0x10000, count, "KQ-R80");
    Bytes file(header.begin(), header.end());
    for (const Block& b : blocks) {
        auto h = StampedHeader(b.image);
        file.insert(file.end(), h.begin(), h.end());
        file.insert(file.end(), b.image.begin() + kBlockHeaderSize, b.image.end());
    }
    return file;
}

bool Same(const Block& a, const Block& b) {
    return a.id == b.id && a.kind == b.kind && a.image == b.image;
}

// Whether `got` starts with `want` (all of it, in order).
bool StartsWith(const std::vector<Block>& got, const std::vector<Block>& want, std::size_t n) {
    if (got.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!Same(got[i], want[i])) return false;
    return true;
}

void AsFile(const std::uint8_t* data, std::size_t size) {
    const Bytes copy(data, data + size); // exact size: ASan sees any read past the end
    const Contents c = Parse(copy);
    Check(c.result == kOk || c.result == kBadFormat || c.result == kShortRead);
    std::size_t held = 0;
    for (const Block& b : c.blocks) {
        Check(b.image.size() >= static_cast<std::size_t>(kMinBlockSize));
        Check(b.image.size() <= static_cast<std::size_t>(kMaxBlockSize));
        Check(std::memcmp(b.image.data(), "PND", 4) == 0);
        Check(IntAt(b.image.data() + 4) == b.id && IntAt(b.image.data() + 8) == b.kind);
        Check(static_cast<std::size_t>(IntAt(b.image.data() + 12)) == b.image.size());
        held += b.image.capacity();
    }
    Check(held <= size);
    const Contents again = Parse(Write(c.blocks, static_cast<std::int32_t>(c.blocks.size())));
    Check(again.result == kOk && again.blocks.size() == c.blocks.size());
    Check(StartsWith(again.blocks, c.blocks, c.blocks.size()));
}

void AsRecipe(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<Block> blocks(in.ConsumeIntegralInRange<std::size_t>(1, 8));
    std::vector<std::size_t> starts;
    std::size_t at = kFileHeaderSize;
    for (Block& b : blocks) {
        b.id = in.ConsumeIntegral<std::int32_t>();
        b.kind = in.ConsumeIntegral<std::int32_t>();
        b.image.assign(in.ConsumeIntegralInRange<std::size_t>(kMinBlockSize, 300),
                       in.ConsumeIntegral<std::uint8_t>());
        std::memcpy(b.image.data(), "PND", 4);
        std::memcpy(b.image.data() + 4, &b.id, 4);
        std::memcpy(b.image.data() + 8, &b.kind, 4);
        const std::int32_t n = static_cast<std::int32_t>(b.image.size());
        std::memcpy(b.image.data() + 12, &n, 4);
        starts.push_back(at);
        at += b.image.size();
    }
    // Ids repeat in files only by damage; keep them apart so that each block is found as itself.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (blocks[j].id == blocks[i].id) return;

    Bytes file = Write(blocks, static_cast<std::int32_t>(blocks.size()));
    Check(file.size() == at);
    const std::size_t k = in.ConsumeIntegralInRange<std::size_t>(0, blocks.size() - 1);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: { // a damaged magic: that block alone is lost
        file[starts[k] + in.ConsumeIntegralInRange<std::size_t>(0, 3)] ^=
            in.ConsumeIntegralInRange<std::uint8_t>(1, 255);
        const Contents c = Parse(file);
        Check(c.result == kBadFormat && c.blocks.size() == blocks.size() - 1);
        for (std::size_t i = 0, j = 0; i < blocks.size(); ++i)
            if (i != k) Check(Same(c.blocks[j++], blocks[i]));
        break;
    }
    case 1: { // a damaged size: every block before it survives
        const std::int32_t size = in.ConsumeIntegral<std::int32_t>();
        std::memcpy(&file[starts[k] + 12], &size, 4);
        const Contents c = Parse(file);
        Check(StartsWith(c.blocks, blocks, k));
        if (size == static_cast<std::int32_t>(blocks[k].image.size()))
            Check(c.result == kOk && c.blocks.size() == blocks.size());
        break;
    }
    default: { // a file cut short: every block that ends before the cut survives
        const std::size_t cut = in.ConsumeIntegralInRange<std::size_t>(0, file.size());
        file.resize(cut);
        const Contents c = Parse(file);
        std::size_t whole = 0;
        while (whole < blocks.size() && starts[whole] + blocks[whole].image.size() <= cut)
            ++whole;
        Check(c.blocks.size() == whole && StartsWith(c.blocks, blocks, whole));
        Check(c.result == (whole == blocks.size() ? kOk : kShortRead));
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AsFile(data, size);
    AsRecipe(data, size);
    return 0;
}
