// The amplifier's chunk-wide mix must give exactly what its per-sample mix gives.
#include "engine/Amplifier.h"
#include "engine/WideVectors.h"
#include "tests/engine2/Signals.h"
#include "tests/engine2/StageRig.h"
#include "tests/perf/BitExact.h"

#include <gtest/gtest.h>

using namespace fenwa;
using fenwa::test::sameBits;

// Drives two amplifiers with the same input and parameters. One mixes each chunk at once with
// mixChunk; the other steps its weights and calls mix sample by sample. Every wet sample and every
// instance weight must match bit for bit.
TEST (AmplifierBlocks, MixChunkGivesThePerSampleMixBitForBit)
{
    // Factor changes (weights crossing over between two and three instances), ramps of blend,
    // level and the switch, the amplifier left out and back (its lines cleared and filling
    // again), and chunks of uneven sizes.
    struct Segment { int samples; int factor; float enabled, blend, levelDb, channel; };
    // The segments add up to 20200 samples. Reads go at most one sample past offset + n, so they
    // stay well inside the 40000 noise samples.
    const Segment segments[] = { { 3000, 1, 1.0f, 100.0f, 0.0f, 0.0f }, { 2000, 3, 1.0f, 60.0f, -4.0f, 0.3f },
                                 { 700, 0, 1.0f, 60.0f, 3.0f, 1.0f },   { 6000, 2, 1.0f, 100.0f, 0.0f, 1.0f },
                                 { 1500, 2, 0.0f, 100.0f, 0.0f, 0.0f }, { 4000, 0, 1.0f, 0.0f, 0.0f, 0.0f },
                                 { 3000, 3, 1.0f, 35.0f, -9.0f, 0.6f } };
    Amplifier byChunk, bySample;
    for (auto* amp : { &byChunk, &bySample })
    {
        amp->prepare (48000.0);
        // Both start at the same factor, which is also the first segment's, so the two amplifiers
        // begin in the same state.
        amp->startAt (1);
    }
    test::RampRig params;
    const auto input = test::noise (40000, 3, 0.6f), dry = test::noise (40000, 4, 0.5f);
    size_t offset = 0;
    int chunk = 0, movingChunks = 0, skippedChunks = 0;
    for (const auto& segment : segments)
    {
        params.target[param::engineOversampling] = (float) segment.factor;
        params.target[param::ampEnabled] = segment.enabled;
        params.target[param::ampBlend] = segment.blend;
        params.target[param::ampLevel] = segment.levelDb;
        params.target[param::ampChannel] = segment.channel;
        for (size_t end = offset + (size_t) segment.samples; offset < end; ++chunk)
        {
            // Every fourth chunk has 512 samples and the others have 1 + (chunk * 131) % 300. For
            // example, chunk 1 has 132, chunk 2 has 263 and chunk 3 has 94. The last chunk of a
            // segment is cut to what remains, so no chunk spans two segments.
            const int n = (int) std::min<size_t> ((size_t) (chunk % 4 == 0 ? 512 : 1 + (chunk * 131) % 300), end - offset);
            const auto p = params.next (n);
            float gated[2][Amplifier::maxChunk] {}, wet[2][Amplifier::maxChunk] {};
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    // The right channel reads one sample ahead of the left, so the two channels
                    // differ.
                    gated[ch][i] = input[offset + (size_t) (i + ch)];
                    wet[ch][i] = dry[offset + (size_t) (i + ch)];
                }
            byChunk.process (gated, p);
            bySample.process (gated, p);
            // Read before mixChunk runs. A weight below 1 for the target factor marks a chunk in
            // which the blend between instances is still moving.
            const bool moving = byChunk.weight (p.rawChoice (param::engineOversampling)) < 1.0f;
            byChunk.mixChunk (wet, p);
            for (int i = 0; i < n; ++i)
            {
                // t runs from 1/n up to exactly 1 over the chunk; with n = 4 it takes the values
                // 0.25, 0.5, 0.75 and 1.
                const float t = (float) (i + 1) / (float) n;
                bySample.stepWeights (p);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float d = dry[offset + (size_t) (i + ch)];
                    // While the amplifier is skipped, the expected output is the dry sample
                    // unchanged.
                    const float expected = bySample.skipped() ? d : bySample.mix (ch, i, d, t, p);
                    ASSERT_TRUE (sameBits (wet[ch][i], expected)) << "sample " << offset + (size_t) i << ", channel " << ch;
                }
            }
            // Once the chunk ends, the per-sample weights must have reached exactly the chunk
            // form's weights.
            for (int k = 0; k < Amplifier::numInstances; ++k)
                ASSERT_EQ (byChunk.weight (k), bySample.weight (k)) << "instance " << k << " after sample " << offset + (size_t) n;
            movingChunks += moving;
            skippedChunks += byChunk.skipped();
            offset += (size_t) n;
        }
    }
    // These counts keep the comparison from passing trivially: many chunks must have had moving
    // weights and some must have been skipped.
    EXPECT_GT (movingChunks, 20);
    EXPECT_GT (skippedChunks, 3);
}

TEST (AmplifierBlocks, OutputIsTheSameForAnyChunking)
{
    // The kernels run chained filters several samples apart and shapers over groups of samples;
    // where a chunk starts or ends must not matter, in either kernel form, for every factor and
    // for both voicings alone and mixed.
    const auto input = test::noise (6000, 9, 0.8f);
    const auto render = [&] (int factor, float channel, bool unevenChunks) {
        Amplifier amp;
        amp.prepare (48000.0);
        amp.startAt (factor);
        test::RampRig params;
        params.target[param::engineOversampling] = (float) factor;
        params.target[param::ampChannel] = channel;
        params.target[param::ampBlend] = 100.0f;
        params.target[param::ampGain] = 8.0f;
        params.hold();
        std::vector<float> out;
        for (size_t offset = 0, chunk = 0; offset < input.size(); ++chunk)
        {
            // Uneven chunks hold 1 + (chunk * 37) % 200 samples, for example 1, 38 and 75 for the
            // first three, which puts boundaries at points that 512-sample chunks never use.
            const int n = (int) std::min<size_t> (unevenChunks ? 1 + (chunk * 37) % 200 : 512, input.size() - offset);
            const auto p = params.next (n);
            float gated[2][Amplifier::maxChunk] {}, wet[2][Amplifier::maxChunk] {};
            for (int i = 0; i < n; ++i)
            {
                gated[0][i] = input[offset + (size_t) i];
                // The right channel is the left one scaled by -0.5, so each channel has its own
                // level and polarity.
                gated[1][i] = -0.5f * input[offset + (size_t) i];
            }
            amp.process (gated, p);
            amp.mixChunk (wet, p);
            for (int i = 0; i < n; ++i)
            {
                // Output is stored interleaved, left then right, so the two renders compare value
                // by value.
                out.push_back (wet[0][i]);
                out.push_back (wet[1][i]);
            }
            offset += (size_t) n;
        }
        return out;
    };
    for (const bool baseline : { false, true })
    {
        // Each case runs once with the switch off and once with it on, so both kernel forms are
        // covered.
        wide::useBaselineOnly (baseline);
        for (int factor = 0; factor < Amplifier::numInstances; ++factor)
            for (const float channel : { 0.0f, 0.4f, 1.0f })
            {
                // The failure message shows 1 << factor, so factor 2 is reported as 4.
                const auto whole = render (factor, channel, false), uneven = render (factor, channel, true);
                ASSERT_EQ (whole.size(), uneven.size());
                for (size_t i = 0; i < whole.size(); ++i)
                    ASSERT_TRUE (sameBits (whole[i], uneven[i]))
                        << "factor " << (1 << factor) << ", channel " << channel << ", baseline " << baseline << ", value " << i;
            }
    }
    // Turns the global switch back off so that later tests run with the default kernels.
    wide::useBaselineOnly (false);
}
