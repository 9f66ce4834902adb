#include "engine/Ring.h"

#include <cmath>

namespace fenwa
{
double Ring::tap (long long index) const noexcept
{
    // Ages below zero are slots not written yet (on a full ring they hold the oldest sample):
    // a tap newer than the newest sample is silence.
    const long long age = (long long) writePos - 1 - index;
    if (age < 0 || age >= filled)
        return 0.0;
    const long long n = size();
    return (double) buffer[(std::size_t) (((index % n) + n) % n)];
}

float Ring::read (double delay) const noexcept
{
    const double maxDelay = (double) (size() - 5);
    const double d = delay < 0.0 ? 0.0 : (delay > maxDelay ? maxDelay : delay);
    const double p = (double) (writePos - 1) - d;
    const double base = std::floor (p);
    const double f = p - base;
    const auto i = (long long) base;

    if (f == 0.0)
        return (float) tap (i);

    const double y = tap (i - 1) * (-f * (f - 1.0) * (f - 2.0) / 6.0)
                   + tap (i) * ((f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0)
                   + tap (i + 1) * (-(f + 1.0) * f * (f - 2.0) / 2.0)
                   + tap (i + 2) * ((f + 1.0) * f * (f - 1.0) / 6.0);
    return (float) y;
}
} // namespace fenwa
