#pragma once

#include <cmath>

// Equality of measured values: both NaN, or closer than 1e-7. Models compare
// with it so that a value re-sent with a different spelling or rounding does
// not count as a change.
inline bool isEqual(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Equal infinities differ by NaN; they are still the same value.
    if (a == b)
        return true;
    return std::fabs(a - b) < 1e-7;
}

inline bool isEqual(float a, float b)
{
    return isEqual(double(a), double(b));
}
