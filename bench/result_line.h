#pragma once
// One machine-readable line per measured figure, parsed by bench/run.sh:
//   result KEY OURS FLOOR UNIT
#include <cstdio>

namespace kq::bench {

inline void PrintResult(const char* key, double ours, double floor, const char* unit) {
    std::printf("result %s %.6g %.6g %s\n", key, ours, floor, unit);
    std::fflush(stdout);
}

} // namespace kq::bench
