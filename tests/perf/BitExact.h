#pragma once

#include <cstring>

namespace fenwa::test
{
// The same bits: unlike ==, tells -0 from +0 and finds a NaN equal to itself.
inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
inline bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace fenwa::test
