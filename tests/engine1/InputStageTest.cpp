#include "engine/InputStage.h"
#include "tests/engine1/StageHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fenwa;
using namespace fenwa::test;

namespace
{
constexpr double rate = 48000.0;

struct InputRun
{
    std::vector<float> out[2], raw[2];
    float peak = 0.0f;
};

// Runs the stage over both channels in chunks of `block` samples with steady parameters.
InputRun runInput (InputStage& stage, const ParameterSnapshot& params, const std::vector<float>& left,
                   const std::vector<float>& right, int block = 512)
{
    SteadyChunk chunk (params, rate);
    InputRun run;
    float rawIn[2][512], gated[2][512];
    for (size_t offset = 0; offset < left.size(); offset += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, left.size() - offset);
        run.peak = std::max (run.peak, stage.process (left.data() + offset, right.data() + offset, chunk.get (n), rawIn, gated));
        for (int ch = 0; ch < 2; ++ch)
        {
            run.out[ch].insert (run.out[ch].end(), gated[ch], gated[ch] + n);
            run.raw[ch].insert (run.raw[ch].end(), rawIn[ch], rawIn[ch] + n);
        }
    }
    return run;
}

ParameterSnapshot ungated()
{
    auto p = defaults();
    p[param::gateEnabled] = 0.0f;
    return p;
}

// An alternating signal of amplitude a: its level is steady, and a 20 Hz low cut passes it whole.
std::vector<float> steadyLevel (int n, float a)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (i & 1) ? -a : a;
    return v;
}

float levelAtDb (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace

TEST (InputStage, DesignedFiltersAtPoints)
{
    struct Case { float impedance, lowcut; int filter; double probeHz, expectedDb, tolerance; };
    const std::vector<Case> cases {
        { 0.1f, 20.0f, InputStage::impedanceLowPass, 5692.1, -3.01, 0.02 },  // 18 kHz x sqrt(0.1)
        { 0.1f, 20.0f, InputStage::impedancePeak, 2800.0, -6.0, 0.01 },      // limited to -6 dB
        { 1.0f, 20.0f, InputStage::impedancePeak, 2800.0, 0.0, 1e-9 },       // flat at 1 MOhm
        { 1.0f, 20.0f, InputStage::impedancePeak, 300.0, 0.0, 1e-9 },
        { 1.0f, 20.0f, InputStage::impedanceLowPass, 18000.0, -3.01, 0.02 },
        { 2.2f, 20.0f, InputStage::impedancePeak, 2800.0, 2.0, 0.01 },       // limited to +2 dB
        { 2.2f, 20.0f, InputStage::impedanceLowPass, 0.45 * rate, -3.01, 0.02 }, // 26.7 kHz is limited to 0.45 fs
        { 0.5f, 20.0f, InputStage::impedancePeak, 2800.0, -2.0, 0.01 },      // 2 log2(0.5)
        { 1.0f, 120.0f, InputStage::lowCut, 120.0, -3.01, 0.02 },
        { 1.0f, 120.0f, InputStage::lowCut, 2000.0, 0.0, 0.02 },
        { 1.0f, 300.0f, InputStage::lowCut, 300.0, -3.01, 0.02 },
    };
    for (const auto& c : cases)
    {
        auto params = ungated();
        params[param::inputImpedance] = c.impedance;
        params[param::inputLowcut] = c.lowcut;
        InputStage stage;
        stage.prepare (rate);
        const std::vector<float> silence (64, 0.0f);
        runInput (stage, params, silence, silence);
        EXPECT_NEAR (responseDb (stage.filter (c.filter), rate, c.probeHz), c.expectedDb, c.tolerance)
            << "impedance " << c.impedance << " filter " << c.filter << " at " << c.probeHz;
    }
}

TEST (InputStage, InstrumentModeShapesThePickupAndLineModeIgnoresIt)
{
    // A 2800 Hz tone measured through the whole stage: at 0.1 MOhm the peak cuts 6 dB on top of
    // the low-pass; in Line mode the impedance does not matter at all.
    const auto tone = sine (48000, 2800.0, 0.1, rate);
    auto measure = [&] (float mode, float impedance) {
        auto params = ungated();
        params[param::inputMode] = mode;
        params[param::inputImpedance] = impedance;
        InputStage stage;
        stage.prepare (rate);
        const auto run = runInput (stage, params, tone, tone);
        return std::make_pair (toDb (measureTone (run.out[0], 24000, 24000, 2800.0, rate).amplitude / 0.1), run.out[0]);
    };
    const auto [lineDb, lineOut] = measure (1.0f, 0.1f);
    const auto [instrumentDb, instrumentOut] = measure (0.0f, 0.1f);
    const auto lineOther = measure (1.0f, 2.2f).second;

    Biquad lowPass;
    lowPass.set (Biquad::LowPass, rate, 18000.0 * std::sqrt (0.1), butterworthQ, 0.0);
    StereoBiquad lp;
    lp.copyCoefficients (lowPass);
    EXPECT_NEAR (instrumentDb - lineDb, -6.0 + responseDb (lp, rate, 2800.0), 0.05);
    EXPECT_EQ (lineOut, lineOther);
}

TEST (InputStage, SanitisesAndMeasuresThePeak)
{
    InputStage stage;
    stage.prepare (rate);
    std::vector<float> left { 0.5f, std::numeric_limits<float>::quiet_NaN(), -0.25f, std::numeric_limits<float>::infinity() };
    std::vector<float> right { 0.1f, 0.2f, -0.75f, 0.3f };
    const auto run = runInput (stage, ungated(), left, right);
    EXPECT_EQ (run.raw[0], (std::vector<float> { 0.5f, 0.0f, -0.25f, 0.0f }));
    EXPECT_EQ (run.raw[1], right);
    EXPECT_EQ (run.peak, 0.75f);
    for (const auto& channel : run.out)
        for (float x : channel)
            EXPECT_TRUE (std::isfinite (x));
}

TEST (InputStage, MonoSumsAndPhaseInvertsBothChannels)
{
    auto params = ungated();
    params[param::inputMono] = 1.0f;
    {
        InputStage stage;
        stage.prepare (rate);
        const auto run = runInput (stage, params, std::vector<float> (256, 1.0f), std::vector<float> (256, -1.0f));
        for (const auto& channel : run.out)
            for (float x : channel)
                ASSERT_EQ (x, 0.0f);
    }

    params[param::inputMono] = 0.0f;
    params[param::inputTrim] = 6.0f;
    const auto left = sine (4096, 440.0, 0.3, rate), right = sine (4096, 1234.0, 0.2, rate);
    InputStage straight, inverted;
    straight.prepare (rate);
    inverted.prepare (rate);
    const auto a = runInput (straight, params, left, right);
    params[param::inputPhase] = 1.0f;
    const auto b = runInput (inverted, params, left, right);
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < a.out[ch].size(); ++i)
            ASSERT_EQ (b.out[ch][i], -a.out[ch][i]);
    // +6 dB of trim doubles the level.
    EXPECT_NEAR (measureTone (a.out[0], 2048, 2048 - 2048 % 109, 440.0, rate).amplitude / 0.3, std::pow (10.0, 0.3), 0.02);
}

class Gate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params[param::gateEnabled] = 1.0f;
        params[param::gateThreshold] = -60.0f;
        params[param::gateAttack] = 5.0f;
        params[param::gateHold] = 30.0f;
        params[param::gateRelease] = 100.0f;
        params[param::gateRange] = 60.0f;
        params[param::inputMode] = 1.0f;  // Line: no impedance filters
        params[param::inputLowcut] = 20.0f;
        stage.prepare (rate);
    }

    // Runs one sample at a time and calls `watch` after each with its index.
    template <typename Watch>
    void runEach (const std::vector<float>& x, Watch&& watch)
    {
        SteadyChunk chunk (params, rate);
        float rawIn[2][512], gated[2][512];
        for (size_t i = 0; i < x.size(); ++i)
        {
            stage.process (&x[i], &x[i], chunk.get (1), rawIn, gated);
            watch ((int) i, gated[0][0]);
        }
    }

    void run (const std::vector<float>& x) { runEach (x, [] (int, float) {}); }

    ParameterSnapshot params = defaults();
    InputStage stage;
    const int holdSamples = (int) (rate * 0.001 * 30.0);
};

TEST_F (Gate, OpensWithTheAttackTime)
{
    run (std::vector<float> (96000, 0.0f));
    EXPECT_NEAR (stage.gateGainDb(), -60.0f, 0.01f);
    EXPECT_FALSE (stage.gateIsOpen());

    // The detector rises in 0.1 ms, so the gate opens at once; the gain then rises with a 5 ms
    // time constant from -60 dB.
    run (steadyLevel (1, 0.1f));
    EXPECT_TRUE (stage.gateIsOpen());
    EXPECT_EQ (stage.gateHoldRemaining(), holdSamples);
    run (steadyLevel (240, 0.1f));
    EXPECT_NEAR (stage.gateGainDb(), -60.0 * std::exp (-241.0 / 240.0), 0.05);
}

TEST_F (Gate, HoldsThenClosesWithTheReleaseTime)
{
    run (steadyLevel (24000, 0.1f));
    ASSERT_TRUE (stage.gateIsOpen());
    ASSERT_GT (stage.gateGainDb(), -1e-3f);

    int firstBelow = -1, firstClosing = -1;
    runEach (std::vector<float> (24000, 0.0f), [&] (int i, float) {
        if (firstBelow < 0 && 20.0f * std::log10 (std::max (stage.gateEnvelope(), 1e-9f)) < -60.0f)
            firstBelow = i;
        if (firstClosing < 0 && stage.gateGainDb() < 0.0f)
            firstClosing = i;
    });
    // The 10 ms detector falls 40 dB, from -20 to -60 dBFS, in about 46 ms.
    EXPECT_NEAR (firstBelow, 0.01 * std::log (100.0) * rate, 0.002 * rate);
    // Then the 30 ms hold runs out before the gate starts closing.
    EXPECT_EQ (firstClosing, firstBelow + holdSamples);
    EXPECT_FALSE (stage.gateIsOpen());

    // 100 ms of release covers 1 - 1/e of the 60 dB range.
    params[param::gateHold] = 0.0f;
    stage.reset();
    run (steadyLevel (24000, 0.1f));
    std::vector<float> gainAt (4801);
    runEach (std::vector<float> (24000, 0.0f), [&] (int i, float) {
        if (i >= firstBelow && i - firstBelow <= 4800)
            gainAt[(size_t) (i - firstBelow)] = stage.gateGainDb();
    });
    EXPECT_LT (gainAt[0], 0.0f);  // no hold: closing starts on the first sample below the threshold
    EXPECT_NEAR (gainAt[4800], -60.0 * (1.0 - std::exp (-1.0)), 1.0);
}

TEST_F (Gate, BandAboveTheThresholdNeitherReloadsNorCountsTheHold)
{
    const float inBand = levelAtDb (-58.5f);  // between the threshold and 3 dB above it
    run (steadyLevel (24000, 0.1f));
    std::vector<int> holds;
    runEach (steadyLevel (24000, inBand), [&] (int, float) { holds.push_back (stage.gateHoldRemaining()); });
    // The hold was last reloaded while the level fell through the open level; in the band it stays.
    for (size_t i = 4800; i < holds.size(); ++i)
        ASSERT_EQ (holds[i], holdSamples) << i;
    EXPECT_TRUE (stage.gateIsOpen());
    EXPECT_EQ (stage.gateGainDb(), 0.0f);

    // From closed, a level in the band does not open the gate nor load the hold, but its target
    // gain is 0 dB, so the attenuation goes away.
    stage.reset();
    run (std::vector<float> (48000, 0.0f));
    ASSERT_LT (stage.gateGainDb(), -59.0f);
    run (steadyLevel (24000, inBand));
    EXPECT_FALSE (stage.gateIsOpen());
    EXPECT_EQ (stage.gateHoldRemaining(), 0);
    EXPECT_GT (stage.gateGainDb(), -0.01f);
    // Without a hold, falling below the threshold closes on the next samples.
    run (steadyLevel (2400, levelAtDb (-75.0f)));
    EXPECT_LT (stage.gateGainDb(), -10.0f);
}

TEST_F (Gate, RangeLimitsTheAttenuation)
{
    struct Case { float range, levelDb, expectedDb; };
    const std::vector<Case> cases {
        { 60.0f, -70.0f, -60.0f },  // 6 dB or more below: the whole range
        { 40.0f, -70.0f, -40.0f },
        { 40.0f, -63.0f, -20.0f },  // 3 dB below: half the range
        { 0.0f, -80.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        params[param::gateRange] = c.range;
        stage.reset();
        std::vector<float> out;
        runEach (steadyLevel (96000, levelAtDb (c.levelDb)), [&] (int, float y) { out.push_back (y); });
        EXPECT_NEAR (stage.gateGainDb(), c.expectedDb, 0.05) << c.range << " " << c.levelDb;
        EXPECT_NEAR (toDb (std::fabs (out.back()) / levelAtDb (c.levelDb)), c.expectedDb, 0.1);
    }
}

TEST_F (Gate, SwitchedOffOrZeroRangeLeavesTheSignalAlone)
{
    const auto x = sine (9600, 300.0, 0.0005, rate);  // below the threshold throughout
    std::vector<float> reference, off, noRange;
    params[param::gateEnabled] = 0.0f;
    runEach (x, [&] (int, float y) { off.push_back (y); });
    params[param::gateEnabled] = 1.0f;
    params[param::gateRange] = 0.0f;
    stage.reset();
    runEach (x, [&] (int, float y) { noRange.push_back (y); });
    EXPECT_EQ (off, noRange);

    // After a reset the gain starts at 0 dB and falls at the release rate from the first sample.
    params[param::gateRange] = 60.0f;
    stage.reset();
    run (std::vector<float> (1, 0.0f));
    const double release = std::exp (-1.0 / (0.1 * rate));
    EXPECT_NEAR (stage.gateGainDb(), -60.0 * (1.0 - release), 1e-3);
}

TEST (InputStage, OutputDoesNotDependOnTheChunkLengthWithSteadyParameters)
{
    auto params = defaults();
    const auto left = sine (5000, 220.0, 0.2, rate), right = sine (5000, 330.0, 0.001, rate);
    InputStage a, b;
    a.prepare (rate);
    b.prepare (rate);
    const auto whole = runInput (a, params, left, right, 512);
    const auto pieces = runInput (b, params, left, right, 37);
    EXPECT_EQ (whole.out[0], pieces.out[0]);
    EXPECT_EQ (whole.out[1], pieces.out[1]);
}
