#pragma once

#include <cmath>

namespace machine {

// The farthest a place or a length that reaches the board as a coordinate
// may lie from 0 (mm): beyond the travel of any machine this program drives,
// and the range of the fields that edit such numbers. A number read from a
// file or a record beyond it is damage, never a place anybody chose; where
// the board has told its travel ("$130" to "$132"), the travel bounds it
// more closely.
constexpr double maxReach = 99999.999;

// Finite, and no farther from 0 than maxReach.
inline bool isWithinReach(double value)
{
    return std::isfinite(value) && std::fabs(value) <= maxReach;
}

} // namespace machine
