#pragma once

#include <cmath>

// Coordinates and angles are compared with a small absolute tolerance; two
// missing values (NaN) count as equal so that "no value" matches "no value",
// while a missing value never equals a number.
inline bool isEqual(double a, double b)
{
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA && nanB;
    return std::fabs(a - b) < 1e-7;
}

inline bool isEqual(float a, float b)
{
    return isEqual(double(a), double(b));
}
