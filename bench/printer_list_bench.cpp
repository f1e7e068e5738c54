// The printer list's refresh with 200 registered ports (the stand-in KQComm.dll's registered
// and device ports, the rows with their language texts and the model check, as the printer
// selection dialog builds them; the list view's own insertion is not included) against its
// floor, the stand-in's enumeration of the same ports alone (count, then fill). Both run side
// by side, round by round; the median of the rounds' ratios is printed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/bounded.h"
#include "bench/result_line.h"
#include "bench/timing.h"
#include "tests/installed_folder.h"
#include "comm/kqc.h"
#include "lang/lang_res_mgr.h"
#include "model/model_info_manager.h"
#include "select/port_lists.h"
#include "tests/select/registry_test.h"

namespace {

using kq::bench::Median;
using kq::bench::Seconds;

constexpr int kPorts = 200;
constexpr int kRefreshes = 10;
constexpr int kRounds = 7;

// Per call, in seconds, one round; false from work ends the run.
template <typename Work> double Round(Work work, bool& ok) {
    LARGE_INTEGER a, b;
    ::QueryPerformanceCounter(&a);
    for (int i = 0; i < kRefreshes; ++i)
        ok = work() && ok;
    ::QueryPerformanceCounter(&b);
    return Seconds(a, b) / kRefreshes;
}

} // namespace

int main() {
    kq::test::PortRegistry registry; // before the library: the key is read at every call
    kq::CKQCEx comm;
    if (!comm.IsLoaded()) {
        std::fprintf(stderr, "KQComm.dll not loaded\n");
        return 1;
    }
    // Two interfaces and both installed models, so that every port makes a row.
    for (int i = 0; i < kPorts; ++i) {
        kq::PortDescriptor d{};
        wchar_t name[32];
        std::swprintf(name, 32, L"ZSDPRT%03d", i);
        kq::CopyBounded(d.interfaceName, i % 2 ? L"USB" : L"NET");
        kq::CopyBounded(d.portName, std::wstring_view(name));
        kq::CopyBounded(d.printerName, i % 2 ? L"KQ-R80" : L"KQ-R58");
        kq::CopyBounded(d.devicePath, std::wstring_view(L"pipe://kq/" + std::wstring(name)));
        if (comm.KQC_AddPort(&d) != 0) {
            std::fprintf(stderr, "registering port %d failed\n", i);
            return 1;
        }
    }

    std::wstring dist = kq::test::DistFolder();
    dist.pop_back(); // the folder, without its separator
    CModelInfoManager store;
    store.SetFolder(dist.c_str());
    CLangResMgr lang;
    if (lang.SelectLanguage(dist + L"\\LANG", 0x0409, 0x0409) < 0 ||
        lang.LoadScreen(L"PRT_SELECT_DLG") != 0) {
        std::fprintf(stderr, "no language file in %ls\\LANG\n", dist.c_str());
        return 1;
    }
    kq::select::KqcPortLibrary library(&comm);
    kq::select::CPortLists lists(library);
    std::size_t rowCount = 0;
    auto refresh = [&] {
        if (lists.Refresh() != 0) return false;
        kq::select::RowSources sources;
        sources.screenString = [&](int id) -> std::optional<std::wstring> {
            std::wstring text;
            if (lang.GetText(LangTable::ScreenStrings, id, text) != 0) return std::nullopt;
            return text;
        };
        sources.modelAvailable = kq::select::ModelsListedOnce(&store);
        rowCount = lists.BuildRows(sources).size();
        return rowCount >= kPorts;
    };
    auto enumerate = [&] {
        uint32_t count = 0;
        if (comm.KQC_EnumPort(nullptr, 0, &count, 0) != 0 || count < kPorts) return false;
        std::vector<kq::PortDescriptor> ports(count);
        std::vector<kq::PortDescriptor*> pointers;
        for (auto& p : ports)
            pointers.push_back(&p);
        uint32_t filled = count;
        return comm.KQC_EnumPort(pointers.data(), count, &filled, 0) == 0 && filled == count;
    };

    bool ok = refresh() && enumerate(); // warm-up
    std::vector<double> ours, floor, ratio;
    for (int round = 0; round < kRounds && ok; ++round) {
        ours.push_back(Round(refresh, ok));
        floor.push_back(Round(enumerate, ok));
        ratio.push_back(ours.back() / floor.back());
    }
    if (!ok) {
        std::fprintf(stderr, "a refresh or an enumeration failed (%zu rows)\n", rowCount);
        return 1;
    }
    std::printf("printer list refresh, %d ports (%zu rows), median of %d rounds of %d:\n"
                "  refresh %9.1f us   stand-in enumeration %9.1f us   ratio %5.2f (rounds "
                "%.2f-%.2f)\n",
                kPorts, rowCount, kRounds, kRefreshes, Median(ours) * 1e6, Median(floor) * 1e6,
                Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
    kq::bench::PrintResult("printer-list", Median(ours) * 1e6, Median(floor) * 1e6, "us");

    // Where a refresh goes: the phases one after the other, each the median of its rounds.
    kq::select::RowSources sources;
    sources.screenString = [&](int id) -> std::optional<std::wstring> {
        std::wstring text;
        if (lang.GetText(LangTable::ScreenStrings, id, text) != 0) return std::nullopt;
        return text;
    };
    std::vector<double> registered, devices, models, rows;
    for (int round = 0; round < kRounds; ++round) {
        registered.push_back(Round([&] { return lists.RefreshRegistered() == 0; }, ok));
        devices.push_back(Round(
            [&] {
                lists.RefreshDevicePorts();
                return true;
            },
            ok));
        models.push_back(Round(
            [&] {
                std::vector<std::string> ids;
                return store.EnumerateModels(ids);
            },
            ok));
        rows.push_back(Round(
            [&] {
                sources.modelAvailable = [](const wchar_t*) { return true; };
                return lists.BuildRows(sources).size() >= kPorts;
            },
            ok));
    }
    std::printf("  phases: registered ports %.1f us, device ports %.1f us, model files %.1f us, "
                "rows %.1f us\n",
                Median(registered) * 1e6, Median(devices) * 1e6, Median(models) * 1e6,
                Median(rows) * 1e6);
    return 0;
}
