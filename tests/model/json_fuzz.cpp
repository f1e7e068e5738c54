// Fuzzes the path walk: the input is a JSON text, a zero byte, then lines of
// paths. Every operation runs on every path; nothing may crash, leak or
// answer outside its result codes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_document.h"
#include "model/model_codec.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool IsCode(std::int32_t rc) {
    return rc == kq::json::kOk || (rc >= kq::json::kEmptyDocument && rc <= kq::json::kBadInput);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    kq::json::JsonDocument doc;
    if (doc.Parse(input.substr(0, split)) != kq::json::kOk) return 0;
    std::string_view paths = split == std::string_view::npos ? "" : input.substr(split + 1);

    std::vector<char> bytes;
    Check(doc.Serialize(bytes) == (doc.Empty() ? kq::json::kEmptyDocument : kq::json::kOk));
    std::uint32_t index = 0;
    while (!paths.empty()) {
        const auto nl = paths.find('\n');
        const std::string_view path = paths.substr(0, nl);
        paths = nl == std::string_view::npos ? "" : paths.substr(nl + 1);

        // A setting read in one walk answers exactly as its two members read by path.
        std::string value, option, viaPath, optionViaPath;
        const bool setting = doc.GetSetting(path, value, &option);
        const std::string base(path);
        Check(setting == (doc.GetString(base + "/val", viaPath) == kq::json::kOk));
        if (setting) {
            if (doc.GetString(base + "/opt", optionViaPath) != kq::json::kOk) optionViaPath.clear();
            Check(value == viaPath && option == optionViaPath);
        }

        std::string out;
        std::int32_t count = 0;
        const auto got = doc.GetString(path, out);
        Check(IsCode(got) && (got == kq::json::kOk || out.empty()));
        Check(IsCode(doc.GetArraySize(path, count)) && count >= 0);
        Check(IsCode(doc.GetArrayItemString(path, index++ % 4, path, out)));
        Check(IsCode(doc.SetString(path, "v")));
        const auto created = doc.SetStringCreate(path, "w");
        Check(IsCode(created));
        if (created == kq::json::kOk) {
            Check(doc.GetString(path, out) == kq::json::kOk && out == "w");
        }
        const auto removed = doc.Remove(path);
        Check(removed == kq::json::kRemoved || IsCode(removed));

        // The query codes ride along: four bytes of the path make one.
        if (path.size() >= 4) {
            std::uint32_t code = 0;
            for (int i = 0; i < 4; ++i)
                code = code << 8 | static_cast<std::uint8_t>(path[i]);
            kq::model::QueryPath q;
            if (kq::model::BuildQueryPath(code, q))
                Check(q.size < q.kCapacity && (!q.needsDefaultWidth || q.widthAt <= q.size));
            kq::model::DecimalValue(path);
            kq::model::IsSafeModelId(path);
        }
    }
    // Every object path the store notes settings under is one the walk reaches (an object there).
    for (const std::string& objectPath : doc.ObjectPaths()) {
        std::int32_t count = 0;
        Check(doc.GetArraySize(objectPath, count) == kq::json::kWrongType);
    }
    // What was serialised parses again.
    if (doc.Serialize(bytes) == kq::json::kOk) {
        kq::json::JsonDocument again;
        Check(again.Parse(std::string_view(bytes.data(), bytes.size())) == kq::json::kOk);
    }
    return 0;
}
