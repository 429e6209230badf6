// What the benchmarks print of their rounds: seconds, and the median with
// the fastest and slowest round.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Spread {
    double median{0}, low{0}, high{0};
};

inline Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}
