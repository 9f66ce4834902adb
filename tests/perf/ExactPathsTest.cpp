// The engine's shortcuts must give exactly what the general computation gives.
#include "engine/HalfBandOversampler.h"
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

TEST (ExactPaths, HalfBandOversamplerGivesJuceOversamplingsSamplesAndLatency)
{
    // Every factor, uneven block sizes, a shaper in place between up and down, a reset midway.
    for (int stages = 0; stages <= 3; ++stages)
    {
        juce::dsp::Oversampling<float> library (2, (size_t) stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
        library.initProcessing (512);
        HalfBandOversampler ours;
        ours.prepare (stages, 512);
        ASSERT_EQ (ours.latencyInSamples(), library.getLatencyInSamples()) << stages;

        const auto input = test::noise (6000, 11 + (unsigned) stages, 0.9f);
        std::vector<float> a[2], b[2];
        int offset = 0;
        for (const int n : { 512, 1, 3, 127, 500, 4, 5, 512, 333, 64, 2, 511, 7 })
        {
            if (offset == 1147)
            {
                library.reset();
                ours.reset();
            }
            float bufferA[2][512], bufferB[2][512];
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    bufferA[ch][i] = bufferB[ch][i] = input[(size_t) (offset + i + ch * 3)];
            float* pointersA[2] = { bufferA[0], bufferA[1] };
            float* pointersB[2] = { bufferB[0], bufferB[1] };

            juce::dsp::AudioBlock<float> block (pointersA, 2, (size_t) n);
            auto up = library.processSamplesUp (block);
            ours.processUp (pointersB, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int u = 0; u < n * ours.factor(); ++u)
                {
                    ASSERT_TRUE (sameBits (up.getSample (ch, u), ours.oversampled (ch)[u])) << stages << " up at " << offset;
                    up.setSample (ch, u, std::tanh (3.0f * up.getSample (ch, u)));
                    ours.oversampled (ch)[u] = std::tanh (3.0f * ours.oversampled (ch)[u]);
                }
            library.processSamplesDown (block);
            ours.processDown (pointersB, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (sameBits (bufferA[ch][i], bufferB[ch][i])) << stages << " down at " << offset + i;
            offset += n;
        }
    }
}
