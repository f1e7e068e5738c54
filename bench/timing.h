#pragma once
// The timing the in-process benchmarks share: seconds between two performance-counter readings
// and the median of a series of rounds.
#include <windows.h>

#include <algorithm>
#include <vector>

namespace kq::bench {

inline double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER freq;
    ::QueryPerformanceFrequency(&freq);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(freq.QuadPart);
}

// The middle value; of an even count, the upper of the two middle ones.
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace kq::bench
