#pragma once
// What the benchmarks share to report their figures: durations in milliseconds, and the value
// at a share of a series (its median, its 95th percentile, its largest).

#include <algorithm>
#include <chrono>
#include <vector>

// A duration in milliseconds, with its fraction.
template <typename Rep, typename Periode> double Ms(std::chrono::duration<Rep, Periode> Dauer)
{
    return std::chrono::duration<double, std::milli>(Dauer).count();
}

// The value at Stelle of the sorted values: 0.5 the median, 1.0 the largest; 0 without values.
inline double Anteil(std::vector<double> Werte, double Stelle)
{
    if (Werte.empty())
        return 0;
    std::sort(Werte.begin(), Werte.end());
    return Werte[std::min(Werte.size() - 1, std::size_t(Stelle * double(Werte.size())))];
}
