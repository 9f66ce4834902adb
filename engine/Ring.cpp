#include "engine/Ring.h"

#include <cmath>

namespace fenwa
{
// Index arithmetic by compare-and-wrap instead of a remainder: every index and age that read()
// can produce lies within one ring length of the valid range.
double Ring::tap (long long index) const noexcept
{
    const long long n = size();
    long long j = index;
    if (j < 0)
        j += n;
    else if (j >= n)
        j -= n;
    long long age = writePos - 1 - j;
    if (age < 0)
        age += n;
    return age < filled ? (double) buffer[(std::size_t) j] : 0.0;
}
} // namespace fenwa
