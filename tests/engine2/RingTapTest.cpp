#include "engine/RingTap.h"
#include "tests/engine2/Signals.h"

#include <gtest/gtest.h>

using namespace fenwa;

TEST (RingTap, ReadsWhatRingReadReadsAtEveryFillAndDelay)
{
    // Partly filled, just filled, wrapped many times; delays below one sample, fractional,
    // integer, beyond the written history and beyond the end.
    const std::vector<double> delays { -3.0, 0.0, 0.25, 0.5, 1.0, 1.5, 2.0, 2.75, 7.0, 7.3, 12.6, 20.0, 26.99, 27.0, 27.5, 40.0 };
    const auto input = test::noise (200, 11, 1.0f);
    Ring ring;
    ring.resize (32);
    for (size_t written = 0; written < input.size(); ++written)
    {
        ring.write (input[written]);
        for (const double d : delays)
        {
            RingTap tap;
            tap.set (ring, d);
            ASSERT_NEAR (tap.read (ring), ring.read (d), 1e-6f) << "written " << written + 1 << ", delay " << d;
            ASSERT_NEAR (readRing (ring, d), ring.read (d), 1e-6f);
        }
    }
    ring.clear();
    RingTap tap;
    tap.set (ring, 3.5);
    EXPECT_EQ (tap.read (ring), 0.0f);
}
