// The engine's shortcuts must give exactly what the general computation gives.
#include "engine/Cabinet.h"
#include "engine/HalfBandOversampler.h"
#include "engine/InputStage.h"
#include "engine/OutputStage.h"
#include "engine/Reverb.h"
#include "engine/RingTap.h"
#include "engine/WideVectors.h"
#include "tests/engine2/Signals.h"
#include "tests/engine2/StageRig.h"
#include "tests/perf/BitExact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fenwa;
using fenwa::test::sameBits;

namespace
{
// The input stage's gate as it ran sample by sample, with the level in dB and the gain worked
// out for every sample; the filters as the stage designs them.
struct SampleBySampleGate
{
    StereoBiquad filters[InputStage::numFilters];
    float envelope = 0.0f, gainDb = 0.0f;
    int hold = 0;
    bool open = false;

    void process (const float* left, const float* right, const ChunkParameters& p, const InputStage& designs, float (&gated)[2][512])
    {
        for (int k = 0; k < InputStage::numFilters; ++k)
            filters[k].copyCoefficients (designs.filter (k));
        const int n = p.numSamples;
        const double rate = p.sampleRate;
        const float threshold = p.value (param::gateThreshold), openLevel = threshold + 3.0f;
        const float detectUp = onePoleCoefficient (0.0001, rate), detectDown = onePoleCoefficient (0.01, rate);
        const float attack = onePoleCoefficient (p.value (param::gateAttack) * 0.001, rate);
        const float release = onePoleCoefficient (p.value (param::gateRelease) * 0.001, rate);
        const int holdSamples = (int) (rate * 0.001 * p.value (param::gateHold));
        const float range = p.value (param::gateRange);
        for (int i = 0; i < n; ++i)
        {
            const float t = (float) (i + 1) / (float) n;
            const float g = p.rampGain (param::inputTrim, t);
            const Double2 y = filters[2].process (filters[1].process (filters[0].process (pairOf (left[i] * g, right[i] * g))));
            const float yl = (float) y[0], yr = (float) y[1];
            const float level = std::max (std::fabs (yl), std::fabs (yr));
            const float e = level > envelope ? detectUp : detectDown;
            envelope = envelope * e + level * (1.0f - e);
            const float levelDb = 20.0f * std::log10 (std::max (envelope, 1.0e-9f));
            float targetDb = 0.0f;
            if (levelDb > openLevel)
            {
                open = true;
                hold = holdSamples;
            }
            else if (levelDb < threshold)
            {
                if (hold > 0)
                    --hold;
                else
                {
                    open = false;
                    targetDb = -range * std::min (1.0f, (threshold - levelDb) / 6.0f);
                }
            }
            const float e2 = targetDb > gainDb ? attack : release;
            gainDb = gainDb * e2 + targetDb * (1.0f - e2);
            const float gain = gainDb == 0.0f ? 1.0f : decibelsToGain (gainDb);
            const float k = 1.0f + (gain - 1.0f) * p.ramp (param::gateEnabled, t);
            gated[0][i] = yl * k;
            gated[1][i] = yr * k;
        }
    }
};
// Runs the kernels of one form for the scope of a test, the wide ones again after it.
struct KernelForm
{
    explicit KernelForm (bool baselineOnly) { wide::useBaselineOnly (baselineOnly); }
    ~KernelForm() { wide::useBaselineOnly (false); }
};

// The oversampler over `input` (both channels, the right one 3 samples later) in blocks of the
// given sizes, repeated; a shaper in place between up and down. Returns both channels of the
// oversampled signal before the shaper, then both channels of the output.
std::vector<float> runOversampler (int stages, const std::vector<float>& input, const std::vector<int>& blockSizes)
{
    HalfBandOversampler oversampler;
    oversampler.prepare (stages, 512);
    const int length = (int) input.size() - 3;
    std::vector<float> up[2], down[2];
    for (int offset = 0, b = 0; offset < length; ++b)
    {
        const int n = std::min (blockSizes[(size_t) b % blockSizes.size()], length - offset);
        float buffer[2][512];
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (input.begin() + offset + ch * 3, n, buffer[ch]);
        float* pointers[2] = { buffer[0], buffer[1] };
        oversampler.processUp (pointers, n);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = oversampler.oversampled (ch);
            up[ch].insert (up[ch].end(), x, x + n * oversampler.factor());
            for (int u = 0; u < n * oversampler.factor(); ++u)
                x[u] = std::tanh (3.0f * x[u]);
        }
        oversampler.processDown (pointers, n);
        for (int ch = 0; ch < 2; ++ch)
            down[ch].insert (down[ch].end(), buffer[ch], buffer[ch] + n);
        offset += n;
    }
    std::vector<float> all;
    for (const auto* part : { &up[0], &up[1], &down[0], &down[1] })
        all.insert (all.end(), part->begin(), part->end());
    return all;
}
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

TEST (ExactPaths, BlockReadsAndWritesGiveTheSampleBySampleValues)
{
    // Runs up to the tap's reach, through a clear, while filling, across the wrap, for whole
    // and fractional delays near both ends.
    const auto input = test::noise (700, 6, 1.0f);
    for (const double delay : { 0.0, 0.4, 1.0, 1.5, 2.25, 9.0, 12.7, 34.0, 34.9, 35.0 })
    {
        Ring bySample, byBlock;
        bySample.resize (40);
        byBlock.resize (40);
        RingTap tap;
        tap.set (bySample, delay);
        const int reach = std::max (1, tap.exact ? tap.age + 1 : tap.age);
        size_t offset = 0;
        for (int run = 0; offset < input.size(); ++run)
        {
            if (offset >= 300 && offset < 300 + (size_t) reach)
            {
                bySample.clear();
                byBlock.clear();
            }
            const int m = (int) std::min<size_t> ((size_t) std::min (reach, 1 + run % 13), input.size() - offset);
            float read[64];
            tap.readBlock (byBlock, read, m);
            byBlock.writeBlock (input.data() + offset, m);
            for (int i = 0; i < m; ++i)
            {
                ASSERT_TRUE (sameBits (read[i], tap.read (bySample))) << "delay " << delay << ", sample " << offset + (size_t) i;
                bySample.write (input[offset + (size_t) i]);
            }
            ASSERT_EQ (bySample.writePos, byBlock.writePos);
            ASSERT_EQ (bySample.filled, byBlock.filled);
            offset += (size_t) m;
        }
    }
}

TEST (ExactPaths, ReverbByChunkGivesTheSampleBySampleOutput)
{
    // The smallest room (the shortest runs), no predelay and the longest, with and without the
    // shimmer; switched off long enough to rest and on again, chunks of uneven sizes.
    const juce::ScopedNoDenormals noDenormals;
    struct Case { float type, size, predelayMs, shimmer; };
    for (const auto c : { Case { 0.0f, 0.0f, 0.0f, 0.0f }, Case { 0.0f, 0.0f, 0.0f, 60.0f }, Case { 2.0f, 100.0f, 200.0f, 30.0f } })
    {
        Reverb byChunk, bySample;
        byChunk.prepare (48000.0);
        bySample.prepare (48000.0);
        test::StageRig rig;
        rig.values[param::reverbType] = c.type;
        rig.values[param::reverbSize] = c.size;
        rig.values[param::reverbPredelay] = c.predelayMs;
        rig.values[param::modShimmer] = c.shimmer;
        rig.values[param::reverbDecay] = 0.2f;
        rig.values[param::reverbMix] = 50.0f;
        const auto left = test::noise (5 * 48000, 7, 0.4f), right = test::noise (5 * 48000, 8, 0.4f);
        size_t offset = 0;
        bool rested = false;
        for (int chunk = 0; offset < left.size(); ++chunk)
        {
            const int n = (int) std::min<size_t> ((size_t) (chunk % 3 == 0 ? 512 : 1 + (chunk * 97) % 511), left.size() - offset);
            rig.values[param::reverbEnabled] = offset < 24000 || offset > 9 * 24000 ? 1.0f : 0.0f;
            const auto p = rig.chunk (n);
            byChunk.setup (p);
            bySample.setup (p);
            ASSERT_TRUE (test::chunkMatchesSamples (
                byChunk, bySample, left.data() + offset, right.data() + offset, p,
                [] (Reverb& reverb, float& l, float& r, float t, const ChunkParameters& q) {
                    reverb.process (l, r, t, q);
                    reverb.advance();
                },
                offset))
                << "shimmer " << c.shimmer;
            rested = rested || byChunk.resting();
            offset += (size_t) n;
        }
        EXPECT_TRUE (rested);
    }
}

TEST (ExactPaths, HalfBandOversamplerGivesJuceOversamplingsSamplesAndLatency)
{
    // Every factor, uneven block sizes, a shaper in place between up and down, a reset midway.
    // The baseline kernels give JUCE's samples bit for bit. The wide ones multiply and add each
    // input of a tap pair in one fused step, rounded once where JUCE rounds the pair's sum and
    // the product apart: float rounding of the running sums, a few epsilons through three
    // stages up, the shaper's slope of 3 and three down (2.5 measured). Held to 16 epsilons of
    // full scale (-114 dB), far below what the null test allows.
    const float wideTolerance = 16.0f * std::numeric_limits<float>::epsilon();
    for (const bool baseline : { true, false })
    {
        const KernelForm form (baseline);
        const float tolerance = baseline || ! wide::available() ? 0.0f : wideTolerance;
        const auto matches = [tolerance] (float juce, float ours)
        { return tolerance == 0.0f ? sameBits (juce, ours) : std::fabs (juce - ours) <= tolerance; };
        for (int stages = 0; stages <= 3; ++stages)
        {
            juce::dsp::Oversampling<float> library (2, (size_t) stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
            library.initProcessing (512);
            HalfBandOversampler ours;
            ours.prepare (stages, 512);
            ASSERT_EQ (ours.latencyInSamples(), library.getLatencyInSamples()) << stages;

            const auto input = test::noise (6000, 11 + (unsigned) stages, 0.9f);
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
                        ASSERT_TRUE (matches (up.getSample (ch, u), ours.oversampled (ch)[u])) << stages << " up at " << offset << ", baseline " << baseline;
                        up.setSample (ch, u, std::tanh (3.0f * up.getSample (ch, u)));
                        ours.oversampled (ch)[u] = std::tanh (3.0f * ours.oversampled (ch)[u]);
                    }
                library.processSamplesDown (block);
                ours.processDown (pointersB, n);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE (matches (bufferA[ch][i], bufferB[ch][i])) << stages << " down at " << offset + i << ", baseline " << baseline;
                offset += n;
            }
        }
    }
}

TEST (ExactPaths, HalfBandOversamplerGivesTheSameBitsForAnyBlockSize)
{
    // Whole vectors and the partly used last one must compute every sample alike, in both forms.
    const auto input = test::noise (3000, 12, 0.9f);
    const std::vector<std::vector<int>> splits { { 1 }, { 3, 7, 8, 9 }, { 15, 16, 17, 31, 33 }, { 63, 64, 65, 129 }, { 511, 2, 500 } };
    for (const bool baseline : { true, false })
    {
        const KernelForm form (baseline);
        for (int stages = 1; stages <= 3; ++stages)
        {
            const auto whole = runOversampler (stages, input, { 512 });
            for (const auto& split : splits)
            {
                const auto pieces = runOversampler (stages, input, split);
                ASSERT_EQ (pieces.size(), whole.size());
                for (size_t i = 0; i < whole.size(); ++i)
                    ASSERT_TRUE (sameBits (pieces[i], whole[i])) << stages << " stages, baseline " << baseline << ", blocks from "
                                                                 << split.front() << ", value " << i;
            }
        }
    }
}

TEST (ExactPaths, DitherRoundingIsRoundfForEveryKindOfFloat)
{
    std::vector<float> values { 0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49999997f, -0.49999997f,
                                8388607.5f, -8388607.5f, 8388608.0f, 16777217.0f, 3.0e9f, -3.0e9f, 1.0e-40f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (const float x : test::noise (100000, 17, 40000.0f))
        values.push_back (x);
    for (int k = -70000; k <= 70000; ++k)
        values.push_back ((float) k * 0.5f);
    for (const float v : values)
        ASSERT_TRUE (sameBits (OutputStage::roundHalfAway (v), std::round (v))) << v;
    EXPECT_TRUE (std::isnan (OutputStage::roundHalfAway (std::numeric_limits<float>::quiet_NaN())));

    // The dither's four-lane step onto the 16- and 24-bit grids, every value in a lane.
    values.push_back (std::numeric_limits<float>::quiet_NaN());
    while (values.size() % 4 != 0)
        values.push_back (0.25f);
    for (const float lsb : { 1.0f / 32768.0f, 1.0f / 8388608.0f })
    {
        auto grid = values;
        OutputStage::quantise (grid.data(), (int) grid.size(), lsb);
        for (size_t i = 0; i < values.size(); ++i)
        {
            const float expected = std::round (values[i]) * lsb;
            if (std::isnan (values[i]))
                ASSERT_TRUE (std::isnan (grid[i]));
            else
                ASSERT_TRUE (sameBits (grid[i], expected == 0.0f ? 0.0f : expected)) << values[i] << ", lsb " << lsb;
        }
    }
}

TEST (ExactPaths, CabinetByChunkGivesTheSampleBySampleOutput)
{
    // Whole-sample room taps (48 kHz, medium) and fractional ones (44.1 kHz, small and large; a
    // low rate whose nearest tap lies closer than a chunk), chunks of uneven sizes, the mix, level
    // and switch ramping, the room and the models gliding, silence long enough to rest.
    const juce::ScopedNoDenormals noDenormals;
    // Bit for bit in the baseline form: fused multiply-adds change the last bits of the wide one.
    const KernelForm baseline (true);
    struct Case { double rate; float roomSize; };
    for (const auto c : { Case { 48000.0, 1.0f }, Case { 44100.0, 0.0f }, Case { 44100.0, 2.0f }, Case { 8000.0, 0.0f } })
    {
        Cabinet byChunk, bySample;
        byChunk.prepare (c.rate);
        bySample.prepare (c.rate);
        test::RampRig rig;
        rig.sampleRate = c.rate;
        const auto left = test::noise (200000, 21, 0.5f), right = test::noise (200000, 22, 0.5f);
        size_t offset = 0;
        bool rested = false;
        for (int chunk = 0; offset < left.size(); ++chunk)
        {
            const int n = (int) std::min<size_t> ((size_t) (chunk % 4 == 0 ? 512 : 1 + (chunk * 131) % 511), left.size() - offset);
            rig.target[param::cabRoomSize] = c.roomSize;
            rig.target[param::cabRoom] = (float) ((chunk * 7) % 101);
            rig.target[param::cabMix] = chunk % 5 == 1 ? 30.0f : 100.0f;
            rig.target[param::cabLevel] = chunk % 3 == 2 ? -6.0f : 2.0f;
            rig.target[param::cabEnabled] = chunk % 7 == 3 ? 0.4f : 1.0f;
            rig.target[param::cabModel] = (float) (chunk % 9) * 0.3f;
            rig.target[param::cabMicBalance] = (float) ((chunk * 13) % 101);
            const auto p = rig.next (n);
            byChunk.setup (p);
            bySample.setup (p);
            const bool silent = offset > 20000 && offset < 180000;
            float inL[512], inR[512];
            for (int i = 0; i < n; ++i)
            {
                inL[i] = silent ? 0.0f : left[offset + (size_t) i];
                inR[i] = silent ? 0.0f : right[offset + (size_t) i];
            }
            ASSERT_TRUE (test::chunkMatchesSamples (
                byChunk, bySample, inL, inR, p,
                [] (Cabinet& cabinet, float& l, float& r, float t, const ChunkParameters& q) { cabinet.process (l, r, t, q); },
                offset))
                << c.rate << " Hz";
            rested = rested || byChunk.resting();
            offset += (size_t) n;
        }
        EXPECT_TRUE (rested) << c.rate;
        for (int k = 0; k < Cabinet::numMicFilters; ++k)
            EXPECT_EQ (byChunk.micFilter (k).z1[1], bySample.micFilter (k).z1[1]);
    }
}

TEST (ExactPaths, GateDecidesAsTheLevelInDecibelsDoes)
{
    // Tones whose level sweeps slowly through the band below the threshold, the threshold itself
    // and the open level, so that every decision falls near its boundary many times; holds,
    // ranges and the gate switched on and off, in chunks of uneven sizes.
    // Bit for bit in the baseline form: fused multiply-adds change the last bits of the wide one.
    const KernelForm baseline (true);
    struct Case { float threshold, holdMs, rangeDb, attackMs, releaseMs; };
    for (const auto c : { Case { -60.0f, 30.0f, 60.0f, 1.0f, 100.0f }, Case { -90.0f, 0.0f, 80.0f, 0.1f, 10.0f },
                          Case { -20.0f, 250.0f, 0.0f, 20.0f, 500.0f }, Case { -47.3f, 3.0f, 12.5f, 0.4f, 40.0f } })
    {
        InputStage stage;
        stage.prepare (48000.0);
        SampleBySampleGate reference;
        test::RampRig rig;
        rig.target[param::gateThreshold] = c.threshold;
        rig.target[param::gateHold] = c.holdMs;
        rig.target[param::gateRange] = c.rangeDb;
        rig.target[param::gateAttack] = c.attackMs;
        rig.target[param::gateRelease] = c.releaseMs;
        rig.hold();
        const int total = 4 * 48000;
        std::vector<float> left ((size_t) total), right ((size_t) total);
        for (int i = 0; i < total; ++i)
        {
            // From 10 dB below the threshold to 6 dB above it and back, twice a second.
            const double sweepDb = c.threshold - 2.0 + 8.0 * std::sin (2.0 * test::pi * 2.0 * i / 48000.0);
            const double a = std::pow (10.0, sweepDb / 20.0);
            left[(size_t) i] = (float) (a * std::sin (2.0 * test::pi * 1000.0 * i / 48000.0));
            right[(size_t) i] = (float) (0.7 * a * std::sin (2.0 * test::pi * 1300.0 * i / 48000.0));
        }
        int offset = 0;
        for (int chunk = 0; offset < total; ++chunk)
        {
            const int n = std::min (chunk % 4 == 0 ? 512 : 1 + (chunk * 131) % 511, total - offset);
            rig.target[param::gateEnabled] = (chunk / 40) % 3 == 1 ? 0.0f : 1.0f;
            const auto p = rig.next (n);
            float rawIn[2][512], gated[2][512], expected[2][512];
            stage.process (left.data() + offset, right.data() + offset, p, rawIn, gated);
            reference.process (left.data() + offset, right.data() + offset, p, stage, expected);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (gated[0][i], expected[0][i]) && sameBits (gated[1][i], expected[1][i]))
                    << "threshold " << c.threshold << ", sample " << offset + i;
            ASSERT_TRUE (sameBits (stage.gateGainDb(), reference.gainDb) && stage.gateHoldRemaining() == reference.hold
                         && stage.gateIsOpen() == reference.open && sameBits (stage.gateEnvelope(), reference.envelope));
            offset += n;
        }
    }
}
