// A model information query by code through the base-model chain against its
// floor, a direct picojson lookup of the same member in the already parsed
// base model file. Both run side by side; the ratio is printed.
//
// model_query_bench [folder of the model files]   (default: the build's installation folder)

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <picojson.h>

#include "bench/result_line.h"
#include "bench/timing.h"
#include "tests/installed_folder.h"

#include "base/win_handles.h"
#include "model/model_info_manager.h"

namespace {

using kq::bench::Median;
using kq::bench::Seconds;

constexpr std::uint32_t kCode = 0x00000106; // PaperWidth/80mm/Standard/PrintableArea
constexpr int kQueries = 100000;
constexpr int kRounds = 9;

std::string ReadAll(const std::wstring& file) {
    kq::FileHandle h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return {};
    std::string bytes(::GetFileSize(h.get(), nullptr), '\0');
    DWORD read = 0;
    ::ReadFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    return bytes;
}

// Seconds for one round of kQueries.
template <typename Query> double Round(Query query, std::int64_t& sum) {
    LARGE_INTEGER a, b;
    ::QueryPerformanceCounter(&a);
    for (int i = 0; i < kQueries; ++i)
        sum += query();
    ::QueryPerformanceCounter(&b);
    return Seconds(a, b);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring folder = argc > 1 ? std::wstring(argv[1]) + L"\\" : kq::test::DistFolder();
    CModelInfoManager store;
    store.SetFolder(folder.c_str());
    if (!store.LoadModel(L"KQ-R80")) {
        std::fprintf(stderr, "cannot load KQ-R80 from %ls\n", folder.c_str());
        return 1;
    }
    picojson::value base;
    const std::string text = ReadAll(folder + L"ModelInfo_KQ-RBASE.json");
    if (!picojson::parse(base, text).empty()) {
        std::fprintf(stderr, "cannot parse the base model file\n");
        return 1;
    }

    // The store misses in KQ-R80 and answers from KQ-RBASE.
    auto viaStore = [&]() -> std::int64_t {
        std::int32_t value = 0;
        store.GetIntByCode(kCode, &value, nullptr, 0);
        return value;
    };
    auto direct = [&]() -> std::int64_t {
        const auto& v =
            base.get("PaperWidth").get("80mm").get("Standard").get("PrintableArea").get("val");
        return v.is<std::string>() ? std::atoi(v.get<std::string>().c_str()) : 0;
    };

    // Round by round, side by side: the machine's load drifts between rounds.
    std::int64_t sumStore = 0, sumDirect = 0;
    std::vector<double> viaStoreTimes, directTimes, ratio;
    for (int round = 0; round < kRounds; ++round) {
        viaStoreTimes.push_back(Round(viaStore, sumStore));
        directTimes.push_back(Round(direct, sumDirect));
        ratio.push_back(viaStoreTimes.back() / directTimes.back());
    }
    const double tStore = Median(viaStoreTimes);
    const double tDirect = Median(directTimes);
    if (sumStore != sumDirect) {
        std::fprintf(stderr, "answers differ: %lld vs %lld\n", static_cast<long long>(sumStore),
                     static_cast<long long>(sumDirect));
        return 1;
    }
    const double nsStore = tStore * 1e9 / kQueries;
    const double nsDirect = tDirect * 1e9 / kQueries;
    std::printf("query 0x%08X on KQ-R80 (answered by KQ-RBASE), median of %d rounds of %d\n", kCode,
                kRounds, kQueries);
    std::printf("  store GetIntByCode : %8.1f ns/query\n", nsStore);
    std::printf("  direct picojson    : %8.1f ns/query\n", nsDirect);
    std::printf("  ratio store/direct : %8.2f (median of the rounds' ratios; rounds %.2f-%.2f)\n",
                Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
    kq::bench::PrintResult("model-query", nsStore, nsDirect, "ns");

    // What a printer list row that asks whether its model is available costs: every model file
    // of the folder is parsed.
    double enumerate = 1e30;
    std::vector<std::string> ids;
    for (int round = 0; round < 20; ++round) {
        LARGE_INTEGER a, b;
        ::QueryPerformanceCounter(&a);
        store.EnumerateModels(ids);
        ::QueryPerformanceCounter(&b);
        enumerate = std::min(enumerate, Seconds(a, b));
    }
    std::printf("  enumerate models   : %8.1f us (%zu model files parsed)\n", enumerate * 1e6,
                ids.size());
    return 0;
}
