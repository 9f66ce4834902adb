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

Ring::Tap Ring::tapAt (double delay) const noexcept
{
    const double maxDelay = (double) (size() - 5);
    const double d = delay < 0.0 ? 0.0 : (delay > maxDelay ? maxDelay : delay);
    Tap t;
    const double later = std::ceil (d);
    t.whole = later == d;
    if (t.whole)
    {
        t.age = (int) d;
        return t;
    }
    // The four taps around the read point are ceil(d) + 1 .. ceil(d) - 2 samples old.
    t.age = (int) later + 1;
    lagrangeWeights (later - d, t.weight);
    return t;
}

float Ring::readAcrossTheEnd (int i, double f) const noexcept
{
    return interpolate (tap (i - 1), tap (i), tap (i + 1), tap (i + 2), f);
}
} // namespace fenwa
