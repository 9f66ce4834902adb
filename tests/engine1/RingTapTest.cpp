/*
 * Checks that reading a Ring through a tap computed once by tapAt matches reading at the same
 * fractional delay directly. The delays are fractional, beyond the ring's length or negative, read
 * across random writes and a clear halfway through.
 */
#include "engine/Ring.h"

#include <gtest/gtest.h>

#include <random>

using namespace fenwa;

TEST (RingTap, FixedTapReadsWhatAFractionalReadReads)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    Ring ring;
    ring.resize (64);
    const std::vector<double> delays { 0.0, 0.25, 1.0, 1.5, 2.0, 2.5, 3.0, 7.3, 30.0, 41.999, 58.7, 59.0, 80.0, -2.0 };
    for (int step = 0; step < 300; ++step)
    {
        if (step == 150)
            ring.clear();  // taps older than the clear read as silence either way
        ring.write (sample (rng));
        for (double d : delays)
        {
            const float direct = ring.read (d);
            const float fixed = ring.read (ring.tapAt (d));
            ASSERT_NEAR (fixed, direct, 1e-6f * (1.0f + std::fabs (direct))) << "delay " << d << " step " << step;
        }
    }
}
