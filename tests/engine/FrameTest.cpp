/*
 * Tests the engine's building blocks and the whole engine: fractional reads from the Ring delay
 * line, Biquad responses measured by driving a sine through the filter, and FenwaEngine's rate
 * clamping, latency, bypass, handling of non-finite and huge input, block-size independence,
 * allocation-free processing and parameter smoothing. Two helpers supply the measurement (peak
 * level in dB of a settled sine) and repeatable noise input from a fixed seed. The EngineFrame
 * fixture gives each test a fresh heap engine and a default parameter snapshot, which tests
 * prepare and then change before processing.
 */
#include "engine/FenwaEngine.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace fenwa;

namespace
{
// The filter is taken by value, so the caller's coefficients and state stay untouched. At 48000 Hz
// it runs 48000 samples to settle and then 9600 to measure, returning 20·log10 of the peak; a peak
// of 1/√2 gives -3.01 dB.
double magnitudeAt (Biquad filter, double sampleRate, double frequency)
{
    // Steady-state amplitude of a sine after the transient has died out.
    constexpr double pi = 3.14159265358979323846;
    double peak = 0.0;
    const int settle = (int) sampleRate, measure = (int) sampleRate / 5;
    for (int i = 0; i < settle + measure; ++i)
    {
        const auto y = filter.processSample ((float) std::sin (2.0 * pi * frequency * i / sampleRate));
        if (i >= settle)
            peak = std::max (peak, (double) std::fabs (y));
    }
    return 20.0 * std::log10 (peak);
}

// Uniform samples between -level and level from a seeded mt19937, so the same seed gives the same
// block each time a test calls it.
std::vector<float> noise (int n, unsigned seed, float level)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}
} // namespace

TEST (Ring, ReadsIntegerAndFractionalDelays)
{
    Ring ring;
    ring.resize (32);
    for (int k = 1; k <= 10; ++k)
        ring.write ((float) k); // newest is 10: s_k (k samples before current) = 10 - k
    const auto s = [] (int k) { return (float) (10 - k); };

    EXPECT_EQ (ring.read (0.0), 10.0f);
    EXPECT_EQ (ring.read (3.0), s (3));
    // A half-sample delay blends four neighbours with weights 9/16 and -1/16: with s2=8, s3=7,
    // s1=9, s4=6 it is 0.5625·15 − 0.0625·15 = 7.5.
    EXPECT_NEAR (ring.read (2.5), 0.5625f * (s (2) + s (3)) - 0.0625f * (s (1) + s (4)), 1e-6f);
    // A negative delay reads the newest sample, as a delay of 0 does.
    EXPECT_EQ (ring.read (-4.0), 10.0f);
    // Older than anything written since the clear reads as silence.
    EXPECT_EQ (ring.read (12.0), 0.0f);
    ring.clear();
    ring.write (1.0f);
    // After clear only one sample has been written, so a delay of one reaches back past it and
    // gives silence.
    EXPECT_EQ (ring.read (1.0), 0.0f);
    // Delays beyond the end are limited to length - 5.
    EXPECT_EQ (ring.read (1000.0), ring.read (27.0));
}

// Shelves are probed far from their corner so that the plateau gain is measured, which is why
// their tolerances are looser than those of the pass and peak filters.
TEST (Biquad, ResponseAtPoints)
{
    struct Case { int type; double f, q, gain, probe, expectedDb, tolerance; };
    const std::vector<Case> cases {
        { Biquad::LowPass, 1000, butterworthQ, 0, 1000, -3.01, 0.05 },
        { Biquad::LowPass, 1000, butterworthQ, 0, 100, 0.0, 0.05 },
        { Biquad::HighPass, 200, butterworthQ, 0, 200, -3.01, 0.05 },
        { Biquad::HighPass, 200, butterworthQ, 0, 5000, 0.0, 0.05 },
        { Biquad::Peak, 2800, peakQ, 6, 2800, 6.0, 0.05 },
        { Biquad::LowShelf, 200, 1, -9, 20, -9.0, 0.2 },
        { Biquad::HighShelf, 3000, 1, 4, 18000, 4.0, 0.3 },
    };
    for (const auto& c : cases)
    {
        Biquad f;
        f.set (c.type, 48000.0, c.f, c.q, c.gain);
        EXPECT_NEAR (magnitudeAt (f, 48000.0, c.probe), c.expectedDb, c.tolerance) << "type " << c.type << " at " << c.probe;
    }
}

// Below 5 Hz the cutoff acts as 5 Hz, and above 0.45 of the rate (21600 Hz at 48000) as that
// limit, so the coefficients compared here come out equal.
TEST (Biquad, FrequencyIsLimitedToTheUsableBand)
{
    Biquad low, limited;
    low.set (Biquad::HighPass, 48000.0, 1.0, butterworthQ, 0);
    limited.set (Biquad::HighPass, 48000.0, 5.0, butterworthQ, 0);
    EXPECT_DOUBLE_EQ (low.b0, limited.b0);
    Biquad high, top;
    high.set (Biquad::LowPass, 48000.0, 40000.0, butterworthQ, 0);
    top.set (Biquad::LowPass, 48000.0, 0.45 * 48000.0, butterworthQ, 0);
    EXPECT_DOUBLE_EQ (high.a1, top.a1);
}

class EngineFrame : public ::testing::Test
{
protected:
    std::unique_ptr<FenwaEngine> engine = std::make_unique<FenwaEngine>();
    ParameterSnapshot params = defaults();
};

// Rates below 44100 are raised to it and rates above 192000 lowered to it; the lookahead, in
// samples, follows the rate actually used.
TEST_F (EngineFrame, PrepareClampsTheRate)
{
    const std::vector<std::tuple<double, double, int>> cases {
        { 30000, 44100, 45 }, { 44100, 44100, 45 }, { 48000, 48000, 48 }, { 96000, 96000, 96 }, { 384000, 192000, 192 },
    };
    for (const auto& [rate, used, lookahead] : cases)
    {
        engine->prepare (rate);
        EXPECT_EQ (engine->sampleRate, used);
        EXPECT_EQ (engine->lookahead, lookahead);
        EXPECT_GE (engine->maxLatency, 2);
    }
}

TEST_F (EngineFrame, FullBypassIsTheInputDelayedByTheReportedLatency)
{
    engine->prepare (48000);
    params[param::globalBypass] = 1.0f;
    // The reported latency is maxLatency plus lookahead; output sample i must be input sample i
    // minus that, with zeros before it.
    const int latency = engine->maxLatency + engine->lookahead;
    auto left = noise (2000, 1, 0.5f), right = noise (2000, 2, 0.5f);
    const auto inL = left, inR = right;
    engine->process (left.data(), right.data(), (int) left.size(), params, false);
    for (int i = 0; i < (int) left.size(); ++i)
    {
        const float expectL = i >= latency ? inL[(size_t) (i - latency)] : 0.0f;
        const float expectR = i >= latency ? inR[(size_t) (i - latency)] : 0.0f;
        ASSERT_FLOAT_EQ (left[(size_t) i], expectL) << i;
        ASSERT_FLOAT_EQ (right[(size_t) i], expectR) << i;
    }
}

TEST_F (EngineFrame, ForceBypassAppliesWithoutARamp)
{
    engine->prepare (48000);
    const int latency = engine->maxLatency + engine->lookahead;
    auto left = noise (1024, 3, 0.5f), right = noise (1024, 4, 0.5f);
    const auto inL = left;
    // The last argument forces bypass: with default parameters, the very first block already
    // passes the delayed input from the latency onwards, with no crossfade in between.
    engine->process (left.data(), right.data(), 1024, params, true);
    for (int i = latency; i < 1024; ++i)
        ASSERT_FLOAT_EQ (left[(size_t) i], inL[(size_t) (i - latency)]);
}

TEST_F (EngineFrame, NonFiniteInputNeverReachesTheOutput)
{
    engine->prepare (48000);
    auto left = noise (1024, 5, 0.5f), right = noise (1024, 6, 0.5f);
    // Every seventh sample is NaN on the left and infinity on the right; twenty blocks check that
    // no non-finite value is kept in the engine's state.
    for (int i = 0; i < 1024; i += 7)
    {
        left[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
        right[(size_t) i] = std::numeric_limits<float>::infinity();
    }
    for (int block = 0; block < 20; ++block)
    {
        auto l = left, r = right;
        engine->process (l.data(), r.data(), 1024, params, false);
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i]));
    }
}

// A burst of huge but finite input (10 ms) must not leave the engine silent, whatever the trim,
// the amplifier blend or the stages that are switched on or off.
TEST (EngineRecovery, HugeInputBurstLeavesTheEngineSounding)
{
    struct Case { const char* name; float level, trimDb, ampEnabled, ampBlend, oversampling; bool everyStage; };
    constexpr float floatMax = std::numeric_limits<float>::max();
    const Case cases[] = {
        { "float maximum", floatMax, 0, 1, 100, 1, false },
        { "3e37 with +24 dB trim", 3.0e37f, 24, 1, 100, 1, false },
        { "float maximum, amp off", floatMax, 0, 0, 100, 1, false },
        { "1e30, amp blended, 8x", 1.0e30f, 24, 1, 50, 3, true },
        { "float maximum, every stage on", floatMax, 24, 1, 100, 2, true },
    };
    // One second at 48000 Hz; the burst starts at 0.1 s and lasts 10 ms (480 samples), and only
    // the last 9600 samples (0.2 s) are measured.
    constexpr int total = 48000, burstStart = 4800, burstLength = 480, measureFrom = total - 9600;

    for (const auto& c : cases)
    {
        auto params = defaults();
        params[param::inputTrim] = c.trimDb;
        params[param::ampEnabled] = c.ampEnabled;
        params[param::ampBlend] = c.ampBlend;
        params[param::engineOversampling] = c.oversampling;
        if (c.everyStage)
            for (const int stage : { param::chorusEnabled, param::delayEnabled, param::reverbEnabled })
                params[(size_t) stage] = 1.0f;

        // Each run builds and prepares its own engine, so the undisturbed and burst runs start
        // from the same state.
        auto run = [&] (bool burst) {
            FenwaEngine engine;
            engine.prepare (48000);
            std::vector<float> left ((size_t) total), right ((size_t) total);
            for (int i = 0; i < total; ++i)
            {
                left[(size_t) i] = right[(size_t) i] = 0.2f * (float) std::sin (2.0 * 3.14159265358979 * 220.0 * i / 48000.0);
                if (burst && i >= burstStart && i < burstStart + burstLength)
                    left[(size_t) i] = right[(size_t) i] = (i % 2 == 0 ? c.level : -c.level);
            }
            // Blocks of 512 samples; 48000 is not a multiple of 512, so the last block has 384.
            for (int offset = 0; offset < total; offset += 512)
                engine.process (left.data() + offset, right.data() + offset, std::min (512, total - offset), params, false);
            double sum = 0.0;
            for (int i = measureFrom; i < total; ++i)
            {
                EXPECT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i])) << c.name;
                sum += (double) left[(size_t) i] * left[(size_t) i];
            }
            // Root mean square of the left channel over the measured tail.
            return std::sqrt (sum / (total - measureFrom));
        };
        const double undisturbed = run (false);
        ASSERT_GT (undisturbed, 0.01) << c.name;
        // With the burst, the tail must keep more than a quarter of the RMS of the undisturbed
        // run.
        EXPECT_GT (run (true), 0.25 * undisturbed) << c.name;
    }
}

// Whatever made its state non-finite (here a snapshot value handed in directly), the engine
// resets itself without allocating and plays on once the values are sound again.
TEST (EngineRecovery, NonFiniteStateResetsItselfAndPlaysOn)
{
    for (const int index : { param::inputTrim, param::ampGain, param::cabLevel, param::chorusRate, param::outputLevel })
    {
        FenwaEngine engine;
        engine.prepare (48000);
        auto params = defaults();
        params[param::chorusEnabled] = 1.0f;
        auto left = noise (512, 21, 0.3f), right = noise (512, 22, 0.3f);
        const auto inL = left, inR = right;

        // The counter spans all 60 blocks, so the reset after the NaN must not allocate either.
        test::AllocationCounter counter;
        for (int block = 0; block < 60; ++block)
        {
            auto broken = params;
            // Only block 10 gets the NaN; the 49 blocks after it carry sound values and leave time
            // for recovery.
            if (block == 10)
                broken[(size_t) index] = std::numeric_limits<float>::quiet_NaN();
            // The input is restored before every block because process works in place, so the last
            // block measured is always the same noise.
            left = inL;
            right = inR;
            engine.process (left.data(), right.data(), 512, block == 10 ? broken : params, false);
        }
        EXPECT_EQ (counter.count(), 0u) << index;

        double sum = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << index;
            sum += (double) left[i] * left[i];
        }
        // The last block must still carry signal, above 1e-3 RMS, rather than silence.
        EXPECT_GT (std::sqrt (sum / (double) left.size()), 1.0e-3) << "parameter " << index;
    }
}

TEST_F (EngineFrame, OutputDoesNotDependOnHowTheBlockIsSplit)
{
    const auto input = noise (48000, 7, 0.3f);
    // Each render prepares a fresh engine, so only the block size differs between the runs
    // compared.
    auto render = [&] (int block) {
        FenwaEngine e;
        e.prepare (48000);
        auto l = input, r = input;
        for (size_t offset = 0; offset < l.size(); offset += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, l.size() - offset);
            e.process (l.data() + offset, r.data() + offset, n, params, false);
        }
        return l;
    };
    // Smoothing is per chunk, so chunkings that land on the same 512-sample grid must agree.
    const auto reference = render (512);
    for (int block : { 1024, 2048, 48000 })
    {
        const auto out = render (block);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], reference[i]) << "block " << block << " sample " << i;
    }
}

TEST_F (EngineFrame, ProcessingAllocatesNothing)
{
    engine->prepare (48000);
    auto left = noise (4096, 8, 0.5f), right = noise (4096, 9, 0.5f);
    // Delay, reverb and chorus are switched on so that their paths also run under the counter,
    // followed by a reset and a bypassed block.
    params[param::delayEnabled] = 1.0f;
    params[param::reverbEnabled] = 1.0f;
    params[param::chorusEnabled] = 1.0f;
    test::AllocationCounter counter;
    engine->process (left.data(), right.data(), 4096, params, false);
    engine->reset();
    params[param::globalBypass] = 1.0f;
    engine->process (left.data(), right.data(), 4096, params, false);
    EXPECT_EQ (counter.count(), 0u);
}

TEST_F (EngineFrame, FirstChunkAfterResetStartsAtTheTarget)
{
    engine->prepare (48000);
    params[param::ampGain] = 9.0f;
    float l[16] {}, r[16] {};
    engine->process (l, r, 16, params, false);
    // The first chunk after prepare sets the smoothed value straight to its target instead of
    // ramping to it.
    EXPECT_FLOAT_EQ (engine->smoothed[param::ampGain], 9.0f);

    // Afterwards a change moves by one 30 ms one-pole step per chunk.
    params[param::ampGain] = 1.0f;
    float l2[480] {}, r2[480] {};
    engine->process (l2, r2, 480, params, false);
    // One chunk of 480 samples against a 30 ms time constant (1440 samples): a = 1 − e^(−1/3) ≈
    // 0.2835, so the gain moves from 9 to about 9 − 8·0.2835 ≈ 6.73.
    const float a = (float) (1.0 - std::exp (-480.0 / (0.03 * 48000.0)));
    EXPECT_NEAR (engine->smoothed[param::ampGain], 9.0f + (1.0f - 9.0f) * a, 1e-5f);
}

TEST (Ring, FractionalReadNewerThanTheNewestSampleIsSilenceOnAFullRing)
{
    Ring ring;
    ring.resize (8);
    for (int k = 1; k <= 20; ++k)
        ring.write (k == 13 ? 100.0f : 1.0f); // the slot about to be overwritten holds an old 100
    // Between the two newest samples (both 1) the oldest sample must not leak in.
    EXPECT_NEAR (ring.read (0.5), 1.0625f, 1e-6f); // the missing newer tap counts as 0, not as 100
    // A delay of exactly one reads the second newest write, which is 1.
    EXPECT_NEAR (ring.read (1.0), 1.0f, 1e-6f);
}

TEST_F (EngineFrame, SmoothedSwitchesReachTheirTargetExactly)
{
    engine->prepare (48000);
    float l[512] {}, r[512] {};
    engine->process (l, r, 512, params, false);
    params[param::globalBypass] = 1.0f;
    params[param::delayEnabled] = 1.0f;
    // 200 blocks of 512 samples, about 2.1 s; the smoothed switches must land exactly on 1.0
    // rather than only approach it, and bypassFlushed must be set.
    for (int k = 0; k < 200; ++k)
        engine->process (l, r, 512, params, false);
    EXPECT_EQ (engine->smoothed[param::globalBypass], 1.0f);
    EXPECT_EQ (engine->smoothed[param::delayEnabled], 1.0f);
    EXPECT_TRUE (engine->bypassFlushed);
}

TEST_F (EngineFrame, ReportedLatencyAlignsEveryOversamplingFactor)
{
    // With JUCE 7.0.5's maximum-quality half-band filters the 8x instance sets the pace.
    engine->prepare (48000);
    // At 48000 Hz the lookahead is 48 samples, as PrepareClampsTheRate checks, so this total means
    // a maxLatency of 67.
    EXPECT_EQ (engine->maxLatency + engine->lookahead, 115);
}
