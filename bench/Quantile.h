// The share dP (0..1) of a benchmark's samples lies at or below the value
// returned: 0.5 the median, 1.0 the largest; 0 when there are none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

inline double Quantile(std::vector<double> v, double dP)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(dP * static_cast<double>(v.size())))];
}
