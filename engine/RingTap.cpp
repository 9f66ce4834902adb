/*
 * Interpolated RingTap read, tap by tap, for reads near the history's start, across the wrap or
 * below one sample of delay.
 */
#include "engine/RingTap.h"

namespace fenwa
{
float RingTap::readTapByTap (const float* buffer, int n, int writePos, int filled) const noexcept
{
    double y = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        const int tapAge = age + 2 - k;
        // Taps newer than the newest sample (age 0 gives tapAge -1) or older than the written
        // history add silence.
        if (tapAge < 0 || tapAge >= filled)
            continue;
        const int index = writePos - 1 - tapAge;
        y += buffer[(std::size_t) (index < 0 ? index + n : index)] * weight[k];
    }
    return (float) y;
}
} // namespace fenwa
