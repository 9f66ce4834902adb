#include "engine/Ring.h"

#include <cmath>

namespace fenwa
{
// Index arithmetic by compare-and-wrap instead of a remainder: every index that read() can
// produce lies within one ring length of the valid range.
double Ring::tap (long long index) const noexcept
{
    // Ages below zero are slots not written yet (on a full ring they hold the oldest sample):
    // a tap newer than the newest sample is silence.
    const long long age = (long long) writePos - 1 - index;
    if (age < 0 || age >= filled)
        return 0.0;
    const long long n = size();
    long long j = index;
    if (j < 0)
        j += n;
    else if (j >= n)
        j -= n;
    return (double) buffer[(std::size_t) j];
}
} // namespace fenwa
