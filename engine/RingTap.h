#pragma once

#include "engine/Ring.h"

namespace fenwa
{
// A read position on a Ring whose whole-sample part and four Lagrange weights are worked out
// once (per chunk for a fixed delay, or per sample for a moving one) and then read with plain
// indexing. It gives Ring::read's result for the same delay: the delay is limited to
// 0 .. N - 5, taps not written since the last clear read as silence.
struct RingTap
{
    int age = 0;        // samples behind the newest sample of the tap at or just past the delay
    bool exact = true;  // integer delay: one tap, no interpolation
    double weight[4] {}; // weights of the taps aged age + 2, age + 1, age, age - 1

    void set (const Ring& ring, double delay) noexcept
    {
        const double maxDelay = (double) (ring.size() - 5);
        const double d = delay < 0.0 ? 0.0 : (delay > maxDelay ? maxDelay : delay);
        age = (int) d;
        const double fraction = d - (double) age;
        exact = fraction == 0.0;
        if (exact)
            return;
        // Position between the taps aged age + 1 and age, measured from the older one.
        const double f = 1.0 - fraction;
        weight[0] = -f * (f - 1.0) * (f - 2.0) / 6.0;
        weight[1] = (f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0;
        weight[2] = -(f + 1.0) * f * (f - 2.0) / 2.0;
        weight[3] = (f + 1.0) * f * (f - 1.0) / 6.0;
    }

    float read (const Ring& ring) const noexcept
    {
        const int n = ring.size();
        const float* buffer = ring.buffer.data();
        if (exact)
        {
            if (age >= ring.filled)
                return 0.0f;
            const int index = ring.writePos - 1 - age;
            return buffer[index < 0 ? index + n : index];
        }
        if (age >= 1 && age + 2 < ring.filled)
        {
            int index = ring.writePos - 3 - age;
            if (index < 0)
                index += n;
            double y = 0.0;
            for (int k = 0; k < 4; ++k)
            {
                y += buffer[index] * weight[k];
                if (++index == n)
                    index = 0;
            }
            return (float) y;
        }
        // Near the start of the written history, or a delay below one sample: check each tap.
        double y = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            const int tapAge = age + 2 - k;
            if (tapAge < 0 || tapAge >= ring.filled)
                continue;
            int index = ring.writePos - 1 - tapAge;
            y += buffer[index < 0 ? index + n : index] * weight[k];
        }
        return (float) y;
    }
};

// One-off read at a delay that changes every sample.
inline float readRing (const Ring& ring, double delay) noexcept
{
    RingTap tap;
    tap.set (ring, delay);
    return tap.read (ring);
}
} // namespace fenwa
