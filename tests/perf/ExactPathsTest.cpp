// The engine's shortcuts must give exactly what the general computation gives.
#include "engine/RingTap.h"
#include "tests/engine2/Signals.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fenwa;

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST (ExactPaths, RingTapAtAWholeDelayReadsRingReadBitForBit)
{
    // The frame's dry paths read at fixed whole-sample delays; through a clear, while filling,
    // and wrapped many times, including delays past the end of the ring.
    const auto input = test::noise (300, 5, 1.0f);
    Ring ring;
    ring.resize (40);
    for (size_t written = 0; written < input.size(); ++written)
    {
        if (written == 120)
            ring.clear();
        ring.write (input[written]);
        for (const int delay : { 0, 1, 2, 17, 34, 35, 36, 50 })
        {
            RingTap tap;
            tap.set (ring, (double) delay);
            ASSERT_TRUE (sameBits (tap.read (ring), ring.read ((double) delay))) << "written " << written + 1 << ", delay " << delay;
        }
    }
}
