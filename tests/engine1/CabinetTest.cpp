/*
 * Checks the cabinet stage. It covers how model and microphone positions interpolate into filter
 * settings, where those filters put their corners and peaks, where the room taps land, how the
 * microphone balance works, and how enable, mix, level and room amount behave. runCabinet follows
 * the engine's chunking: setup runs once per 512-sample chunk, then process runs per sample with
 * the in-chunk position t in (0, 1]. The same sample goes to both channels, and left is collected.
 * runFresh prepares a new Cabinet each time, so exact-equality comparisons are not affected by
 * earlier state.
 */
#include "engine/Cabinet.h"
#include "tests/engine1/StageHarness.h"

#include <gtest/gtest.h>

#include <random>

using namespace fenwa;
using namespace fenwa::test;

namespace
{
constexpr double rate = 48000.0;

std::vector<float> runCabinet (Cabinet& cab, const ParameterSnapshot& params, const std::vector<float>& in,
                               std::vector<float>* rightOut = nullptr)
{
    SteadyChunk chunk (params, rate);
    std::vector<float> out;
    for (size_t offset = 0; offset < in.size(); offset += 512)
    {
        const int n = (int) std::min ((size_t) 512, in.size() - offset);
        const auto p = chunk.get (n);
        // Filters and settings are refreshed once per chunk, before any sample of it is processed.
        cab.setup (p);
        for (int i = 0; i < n; ++i)
        {
            // Left and right start identical, so any channel difference comes from the cabinet
            // itself.
            float l = in[offset + (size_t) i], r = l;
            // The position runs from 1/n to 1 across the chunk. For n = 512 that is 1/512 up to
            // exactly 1 at the last sample.
            cab.process (l, r, (float) (i + 1) / (float) n, p);
            out.push_back (l);
            if (rightOut != nullptr)
                rightOut->push_back (r);
        }
    }
    return out;
}

std::vector<float> runFresh (const ParameterSnapshot& params, const std::vector<float>& in)
{
    Cabinet cab;
    cab.prepare (rate);
    return runCabinet (cab, params, in);
}

std::vector<float> noise (int n, unsigned seed)
{
    // A fixed seed makes every call with the same seed return identical noise, which the
    // exact-equality tests rely on.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double m = 0.0;
    // b must be at least as long as a.
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max (m, (double) std::fabs (a[i] - b[i]));
    return m;
}
} // namespace

TEST (Cabinet, ModelsAndMicrophonesInterpolateBetweenTheirChoices)
{
    struct ModelCase { float model; Cabinet::ModelSettings expected; };
    // Whole numbers are the model anchors, and halves land midway. For model 0.5, the high-pass is
    // (80 + 105) / 2 = 92.5 and peakDb is (-3 + 2) / 2 = -0.5. Model 3 gives the same settings as
    // model 2.
    const std::vector<ModelCase> models {
        { 0.0f, { 80, 6500, 1800, -3 } }, { 0.5f, { 92.5f, 6100, 1550, -0.5f } }, { 1.0f, { 105, 5700, 1300, 2 } },
        { 1.5f, { 85, 5250, 1125, -1 } }, { 2.0f, { 65, 4800, 950, -4 } }, { 3.0f, { 65, 4800, 950, -4 } },
    };
    for (const auto& c : models)
    {
        const auto s = Cabinet::modelAt (c.model);
        EXPECT_FLOAT_EQ (s.highPassHz, c.expected.highPassHz) << c.model;
        EXPECT_FLOAT_EQ (s.lowPassHz, c.expected.lowPassHz) << c.model;
        EXPECT_FLOAT_EQ (s.peakHz, c.expected.peakHz) << c.model;
        EXPECT_NEAR (s.peakDb, c.expected.peakDb, 1e-6) << c.model;
    }

    struct MicCase { float type, position; Cabinet::MicSettings expected; };
    // Each case names a microphone type and a position. Type 0.5 checks interpolation between
    // types at position 0.
    const std::vector<MicCase> mics {
        { 0.0f, 60.0f, { 8750, 3500, -0.8f } }, { 1.0f, 0.0f, { 6500, 1700, -2 } },
        { 2.0f, 100.0f, { 4500, 4200, 1 } }, { 0.5f, 0.0f, { 9500, 2600, -0.5f } },
    };
    for (const auto& c : mics)
    {
        const auto s = Cabinet::micAt (c.type, c.position);
        EXPECT_FLOAT_EQ (s.lowPassHz, c.expected.lowPassHz) << c.type;
        EXPECT_FLOAT_EQ (s.peakHz, c.expected.peakHz) << c.type;
        EXPECT_NEAR (s.peakDb, c.expected.peakDb, 1e-5) << c.type;
    }
}

TEST (Cabinet, ModelFiltersAtPoints)
{
    for (float model : { 0.0f, 1.0f, 2.0f, 0.5f })
    {
        auto params = defaults();
        params[param::cabModel] = model;
        Cabinet cab;
        cab.prepare (rate);
        runCabinet (cab, params, std::vector<float> (8, 0.0f));
        const auto s = Cabinet::modelAt (model);
        // The high- and low-pass corners must sit at -3.01 dB (half power), and the peak filter
        // must reach exactly peakDb at its centre.
        EXPECT_NEAR (responseDb (cab.filter (Cabinet::modelHighPass), rate, s.highPassHz), -3.01, 0.02) << model;
        EXPECT_NEAR (responseDb (cab.filter (Cabinet::modelLowPass), rate, s.lowPassHz), -3.01, 0.02) << model;
        EXPECT_NEAR (responseDb (cab.filter (Cabinet::modelPeak), rate, s.peakHz), s.peakDb, 0.01) << model;
        // The default low-cut and high-cut parameter values are used directly as corner
        // frequencies in Hz.
        EXPECT_NEAR (responseDb (cab.filter (Cabinet::lowCut), rate, params[param::cabLowcut]), -3.01, 0.02);
        EXPECT_NEAR (responseDb (cab.filter (Cabinet::highCut), rate, params[param::cabHighcut]), -3.01, 0.02);
    }
    // "Condenser 87" at position 60: the low-pass at 8750 Hz and a -0.8 dB peak at 3500 Hz.
    auto params = defaults();
    // Type 0 at position 60 matches the first microphone case above.
    params[param::cabMic1] = 0.0f;
    params[param::cabPosition1] = 60.0f;
    Cabinet cab;
    cab.prepare (rate);
    runCabinet (cab, params, std::vector<float> (8, 0.0f));
    EXPECT_NEAR (responseDb (cab.micFilter (Cabinet::mic1LowPass), rate, 8750.0), -3.01, 0.02);
    EXPECT_NEAR (responseDb (cab.micFilter (Cabinet::mic1Peak), rate, 3500.0), -0.8, 0.01);
}

TEST (Cabinet, CustomIrSoundsExactlyAsTheLastModel)
{
    const auto in = noise (4096, 11);
    auto params = defaults();
    params[param::cabModel] = 2.0f;
    const auto obsidian = runFresh (params, in);
    params[param::cabModel] = 3.0f;
    // Model 3 must give the same output as model 2, bit for bit.
    EXPECT_EQ (runFresh (params, in), obsidian);
}

TEST (Cabinet, RoomTapsLandAtTheirDelays)
{
    Cabinet cab;
    cab.prepare (rate);
    auto params = defaults();
    // Tap delays are in samples at 48 kHz, with the medium room scaled. For example, 528 × 0.6 =
    // 316.8 and 528 × 1.7 = 897.6.
    const double expected[3][2][4] = {
        { { 316.8, 662.4, 1065.6, 1526.4 }, { 374.4, 835.2, 1180.8, 1699.2 } },   // Small, x 0.6
        { { 528, 1104, 1776, 2544 }, { 624, 1392, 1968, 2832 } },                  // Medium
        { { 897.6, 1876.8, 3019.2, 4324.8 }, { 1060.8, 2366.4, 3345.6, 4814.4 } }, // Large, x 1.7
    };
    for (int size = 0; size < 3; ++size)
    {
        params[param::cabRoomSize] = (float) size;
        // One sample is enough to apply the new room size. The same cabinet is reused across
        // sizes.
        runCabinet (cab, params, std::vector<float> (1, 0.0f));
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < Cabinet::numTaps; ++k)
                EXPECT_NEAR (cab.tapDelay (ch, k), expected[size][ch][k], 1e-3) << size << " " << ch << " " << k;
    }

    // An impulse: what the room adds peaks at the tap delays, all late by the same few samples
    // of filter delay (the speaker, microphone and room filters), the earlier taps louder.
    params[param::cabRoomSize] = 2.0f;
    // The widest low and high cuts keep the outer filters from smearing the reflection peaks.
    params[param::cabLowcut] = 20.0f;
    params[param::cabHighcut] = 20000.0f;
    std::vector<float> impulse (6000, 0.0f);
    impulse[0] = 1.0f;
    params[param::cabRoom] = 0.0f;
    // The two runs differ only in room amount, so wet minus dry isolates what the room adds.
    const auto dry = runFresh (params, impulse);
    params[param::cabRoom] = 100.0f;
    const auto wet = runFresh (params, impulse);
    double previousPeak = 1.0;
    int filterDelay = -1;
    for (int k = 0; k < Cabinet::numTaps; ++k)
    {
        // Uses the large room's left-channel delays, rounded to whole samples.
        const int centre = (int) std::lround (expected[2][0][k]);
        int at = 0;
        double peak = 0.0;
        // Searches ±100 samples around each tap. For the first tap, 798 to 998 lies well inside
        // the 6000-sample impulse response.
        for (int i = centre - 100; i <= centre + 100; ++i)
        {
            const double d = std::fabs (wet[(size_t) i] - dry[(size_t) i]);
            if (d > peak)
            {
                peak = d;
                at = i;
            }
        }
        if (k == 0)
        {
            // The first tap's lateness becomes the reference. The later taps must match it within
            // one sample.
            filterDelay = at - centre;
            EXPECT_TRUE (filterDelay >= 0 && filterDelay <= 8) << filterDelay;
        }
        EXPECT_NEAR (at - centre, filterDelay, 1) << "tap " << k;
        // previousPeak starts at the impulse height, so each reflection must be quieter than the
        // one before it.
        EXPECT_LT (peak, previousPeak) << "tap " << k;
        previousPeak = peak;
    }
    // Nothing of the room before the first reflection.
    for (int i = 0; i < 880; ++i)
        ASSERT_EQ (wet[(size_t) i], dry[(size_t) i]) << i;
}

TEST (Cabinet, MicBalanceEndsHearOneMicrophone)
{
    const auto in = noise (9600, 12);
    auto withMics = [&] (float balance, float mic1, float position1, float mic2, float position2) {
        auto params = defaults();
        params[param::cabMicBalance] = balance;
        params[param::cabMic1] = mic1;
        params[param::cabPosition1] = position1;
        params[param::cabMic2] = mic2;
        params[param::cabPosition2] = position2;
        return runFresh (params, in);
    };
    // Balance 0: microphone 2 has no influence at all.
    EXPECT_EQ (withMics (0, 0, 60, 1, 35), withMics (0, 0, 60, 2, 100));
    // Balance 100: microphone 1 has none beyond rounding.
    const auto a = withMics (100, 0, 60, 1, 35), b = withMics (100, 2, 0, 1, 35);
    // At balance 100 only microphone 1 changes, and the differences must stay below 1e-6.
    EXPECT_LT (largestDifference (a, b), 1e-6);
    // In between both count.
    EXPECT_GT (largestDifference (withMics (50, 0, 60, 1, 35), withMics (50, 2, 0, 1, 35)), 1e-2);
}

TEST (Cabinet, MixLevelEnableAndRoomAmount)
{
    const auto in = noise (4096, 13);
    auto params = defaults();
    params[param::cabEnabled] = 0.0f;
    // A disabled cabinet returns the input bit for bit.
    EXPECT_EQ (runFresh (params, in), in);

    params[param::cabEnabled] = 1.0f;
    params[param::cabMix] = 0.0f;
    params[param::cabLevel] = 0.0f;
    // Mix 0 at 0 dB level must also pass the input through bit for bit.
    EXPECT_EQ (runFresh (params, in), in);

    // The level applies after the mix.
    params[param::cabLevel] = -6.0f;
    // With mix 0, -6 dB must scale the dry input by decibelsToGain(-6) ≈ 0.501. This shows the
    // level acts after the mix.
    const auto quieter = runFresh (params, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (quieter[i], in[i] * decibelsToGain (-6.0f), 1e-7) << i;

    // Without room amount the room size does not matter.
    params = defaults();
    params[param::cabRoom] = 0.0f;
    params[param::cabRoomSize] = 0.0f;
    const auto small = runFresh (params, in);
    params[param::cabRoomSize] = 2.0f;
    // With the room amount at zero, small and large rooms must give identical output.
    EXPECT_EQ (runFresh (params, in), small);

    // Silence stays exactly silent.
    for (float x : runFresh (defaults(), std::vector<float> (4096, 0.0f)))
        ASSERT_EQ (x, 0.0f);
}
