#pragma once

#include <cmath>

// Equality of measured values: two doubles are the same when both are NaN or
// when they differ by less than 1e-7, so that values that went through text
// or single precision and back do not count as changes.
inline bool isEqual(double a, double b)
{
    if (a == b) // also settles two equal infinities, whose difference is NaN
        return true;
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) < 1e-7;
}

// Floats are widened and compared by the double rule.
inline bool isEqual(float a, float b)
{
    return isEqual(double(a), double(b));
}
