#pragma once

#include "engine/ChunkParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace fenwa::test
{
// The same bits: unlike ==, tells -0 from +0 and finds a NaN equal to itself.
inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
inline bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

// One chunk of input through a stage's chunk form (byChunk.process (l, r, p) over a copy) and,
// sample by sample, through perSample (bySample, l, r, t, p); both stages already set up for p.
// Succeeds when every output sample has the same bits; `first` numbers the chunk's first sample
// in the message.
template <typename Stage, typename PerSample>
::testing::AssertionResult chunkMatchesSamples (Stage& byChunk, Stage& bySample, const float* left, const float* right,
                                                const ChunkParameters& p, PerSample&& perSample, std::size_t first)
{
    const int n = p.numSamples;
    float l[512], r[512];
    std::copy (left, left + n, l);
    std::copy (right, right + n, r);
    byChunk.process (l, r, p);
    for (int i = 0; i < n; ++i)
    {
        float sl = left[i], sr = right[i];
        perSample (bySample, sl, sr, (float) (i + 1) / (float) n, p);
        if (! sameBits (l[i], sl) || ! sameBits (r[i], sr))
            return ::testing::AssertionFailure() << "sample " << first + (std::size_t) i << ": " << l[i] << " vs " << sl
                                                 << ", " << r[i] << " vs " << sr;
    }
    return ::testing::AssertionSuccess();
}
} // namespace fenwa::test
