#include "engine/Chorus.h"
#include "engine/Modulation.h"
#include "tests/engine2/Signals.h"
#include "tests/engine2/StageRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace fenwa;
using namespace fenwa::test;

namespace
{
// Runs the chorus over a mono input; returns the two channel outputs.
std::pair<std::vector<float>, std::vector<float>> runChorus (Chorus& chorus, StageRig& rig, const std::vector<float>& input)
{
    std::vector<float> left (input.size()), right (input.size());
    rig.run (chorus, input.size(), [&] (const ChunkParameters& p, size_t i, float t) {
        left[i] = chorus.process (0, input[i], t, p);
        right[i] = chorus.process (1, input[i], t, p);
        chorus.advance();
    });
    return { left, right };
}

void runModulation (Modulation& modulation, StageRig& rig, std::vector<float>& left, std::vector<float>& right)
{
    rig.run (modulation, left.size(), [&] (const ChunkParameters& p, size_t i, float t) {
        modulation.process (left[i], right[i], t, p);
        modulation.advance();
    });
}

StageRig wetChorus (float depth)
{
    StageRig rig;
    rig.values[param::chorusEnabled] = 1.0f;
    rig.values[param::chorusMix] = 100.0f;
    rig.values[param::chorusDepth] = depth;
    rig.values[param::chorusLowcut] = 20.0f;
    rig.values[param::chorusHighcut] = 20000.0f;
    return rig;
}
} // namespace

TEST (Chorus, NoDepthIsAFixedTwelveMillisecondDelayInBothChannels)
{
    Chorus chorus;
    chorus.prepare (48000);
    auto rig = wetChorus (0.0f);
    std::vector<float> impulse (2048, 0.0f);
    impulse[100] = 1.0f;
    const auto [left, right] = runChorus (chorus, rig, impulse);
    EXPECT_EQ (argmaxAbs (left, 0, left.size()), 100u + 576u);
    EXPECT_EQ (argmaxAbs (right, 0, right.size()), 100u + 576u);
    // Nothing of the dry impulse is left at 100 % mix.
    EXPECT_EQ (left[100], 0.0f);
}

TEST (Chorus, MixZeroPassesTheInputUnchanged)
{
    Chorus chorus;
    chorus.prepare (48000);
    auto rig = wetChorus (60.0f);
    rig.values[param::chorusMix] = 0.0f;
    const auto input = noise (4096, 1, 0.5f);
    const auto [left, right] = runChorus (chorus, rig, input);
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
}

TEST (Chorus, RightChannelModulationLeadsByAQuarterPeriod)
{
    // A 1 Hz chorus at full depth on a steady tone: the wet delay swings 6..18 ms. The sweep of
    // the right channel is ahead of the left's by a quarter of a second.
    Chorus chorus;
    chorus.prepare (48000);
    auto rig = wetChorus (100.0f);
    rig.values[param::chorusRate] = 1.0f;
    std::vector<float> impulses (48000 * 2, 0.0f);
    // A click every 1000 samples; its echo position gives the delay at that moment.
    for (size_t i = 1000; i < impulses.size(); i += 1000)
        impulses[i] = 1.0f;
    const auto [left, right] = runChorus (chorus, rig, impulses);
    auto delayAfter = [] (const std::vector<float>& out, size_t click) { return (double) argmaxAbs (out, click, click + 950) - (double) click; };
    // Where the sweep turns (least Doppler shift) the delay is about 18 ms at the top and 6 ms at the
    // bottom. The left one turns at 1/4 and 3/4 of each second, the right one a quarter earlier.
    EXPECT_NEAR (delayAfter (left, 48000 + 12000), 864.0, 3.0);
    EXPECT_NEAR (delayAfter (left, 48000 + 36000), 288.0, 3.0);
    EXPECT_NEAR (delayAfter (right, 48000), 864.0, 3.0);
    EXPECT_NEAR (delayAfter (right, 48000 + 24000), 288.0, 3.0);
}

TEST (Chorus, OscillatorRunsWhileTheChorusIsOff)
{
    Chorus chorus;
    chorus.prepare (48000);
    StageRig rig;
    rig.values[param::chorusEnabled] = 0.0f;
    rig.values[param::chorusRate] = 2.0f;
    const auto [left, right] = runChorus (chorus, rig, std::vector<float> (6000, 0.0f));
    EXPECT_NEAR (chorus.phase(), std::fmod (2.0 * pi * 2.0 * 6000.0 / 48000.0, 2.0 * pi), 1e-9);
}

// A broken state (here a parameter handed in as not a number or infinite) gives the chorus
// delays that are not numbers or are infinite, on lines already full. The chunk form the engine
// runs and the per-sample form still give finite samples, the same ones, whatever they read.
TEST (Chorus, DelaysThatAreNotFiniteGiveFiniteOutputInBothForms)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { int index; float value; };
    const Case cases[] = { { param::chorusRate, nan }, { param::chorusRate, inf }, { param::chorusDepth, nan },
                           { param::chorusDepth, inf }, { param::chorusDepth, -inf } };
    const auto left = noise (512 * 6, 31, 0.5f), right = noise (512 * 6, 32, 0.5f);
    for (const auto& c : cases)
    {
        Chorus byChunk, bySample;
        byChunk.prepare (48000);
        bySample.prepare (48000);
        for (int chunk = 0; chunk < 6; ++chunk)
        {
            // Three chunks fill the 1208-sample lines; the next two are broken.
            auto rig = wetChorus (60.0f);
            if (chunk == 3 || chunk == 4)
                rig.values[(size_t) c.index] = c.value;
            const auto p = rig.chunk (512);
            byChunk.setup (p);
            bySample.setup (p);
            const size_t first = (size_t) chunk * 512;
            float l[512], r[512];
            std::copy (left.data() + first, left.data() + first + 512, l);
            std::copy (right.data() + first, right.data() + first + 512, r);
            byChunk.process (l, r, p);
            for (int i = 0; i < 512; ++i)
            {
                const float t = (float) (i + 1) / 512.0f;
                const float sl = bySample.process (0, left[first + (size_t) i], t, p);
                const float sr = bySample.process (1, right[first + (size_t) i], t, p);
                bySample.advance();
                const auto where = [&] {
                    return std::to_string (c.index) + " = " + std::to_string (c.value) + ", sample " + std::to_string (first + (size_t) i);
                };
                ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << where();
                ASSERT_EQ (l[i], sl) << where();
                ASSERT_EQ (r[i], sr) << where();
            }
        }
    }
}

TEST (Modulation, SyncedTremoloRates)
{
    struct Case { float bpm; int division; double hz; };
    const Case cases[] = { { 120, 5, 4.0 }, { 120, 6, 3.0 }, { 120, 8, 2.0 }, { 90, 0, 12.0 }, { 60, 11, 0.25 } };
    for (const auto& c : cases)
    {
        Modulation modulation;
        modulation.prepare (48000);
        StageRig rig;
        rig.values[param::modTremSync] = 1.0f;
        rig.values[param::tempoBpm] = c.bpm;
        rig.values[param::modTremDivision] = (float) c.division;
        modulation.setup (rig.chunk (512));
        EXPECT_NEAR (modulation.tremoloRate(), c.hz, 1e-9) << c.bpm << " BPM, division " << c.division;
    }
}

TEST (Modulation, FullDepthTremoloSilencesTheTroughs)
{
    Modulation modulation;
    modulation.prepare (48000);
    StageRig rig;
    rig.values[param::modTremDepth] = 100.0f;
    rig.values[param::modTremRate] = 4.0f;
    std::vector<float> left (48000, 1.0f), right (48000, 1.0f);
    runModulation (modulation, rig, left, right);
    // Gain (1 + sin) / 2 at 4 Hz: a trough 3/4 into each 12000-sample period, a peak at 1/4.
    for (size_t trough : { 9000u, 21000u, 45000u })
        EXPECT_NEAR (left[trough], 0.0f, 1e-6f) << trough;
    EXPECT_NEAR (left[3000], 1.0f, 1e-6f);
    EXPECT_NEAR (right[15000], 1.0f, 1e-6f);
}

TEST (Modulation, ZeroWidthMakesIdenticalChannels)
{
    Modulation modulation;
    modulation.prepare (48000);
    StageRig rig;
    rig.values[param::modWidth] = 0.0f;
    auto left = noise (4096, 2, 0.5f), right = noise (4096, 3, 0.5f);
    runModulation (modulation, rig, left, right);
    EXPECT_EQ (left, right);
}

TEST (Modulation, MotionSwingsTheChannelsInOppositionAtPointEighteenHertz)
{
    Modulation modulation;
    modulation.prepare (48000);
    StageRig rig;
    rig.values[param::modMotion] = 100.0f;
    const int period = (int) std::lround (48000.0 / 0.18);
    std::vector<float> left ((size_t) period, 1.0f), right ((size_t) period, 1.0f);
    runModulation (modulation, rig, left, right);
    EXPECT_NEAR (left[(size_t) period / 4], 0.5f, 1e-4f);
    EXPECT_NEAR (right[(size_t) period / 4], 1.5f, 1e-4f);
    EXPECT_NEAR (left[(size_t) 3 * period / 4], 1.5f, 1e-4f);
    EXPECT_NEAR (right[(size_t) 3 * period / 4], 0.5f, 1e-4f);
}

TEST (Modulation, DisabledPassesThePairUnchangedWhileTheOscillatorsRun)
{
    Modulation modulation, reference;
    modulation.prepare (48000);
    reference.prepare (48000);
    StageRig rig;
    rig.values[param::modTremDepth] = 100.0f;
    rig.values[param::modMotion] = 100.0f;
    rig.values[param::modWidth] = 0.0f;
    rig.values[param::modEnabled] = 0.0f;
    auto left = noise (10000, 4, 0.5f), right = noise (10000, 5, 0.5f);
    const auto inL = left, inR = right;
    runModulation (modulation, rig, left, right);
    EXPECT_EQ (left, inL);
    EXPECT_EQ (right, inR);

    // Switched on afterwards, it continues from the advanced phase: its output matches a stage
    // that was on from the start.
    std::vector<float> skipL (10000, 0.0f), skipR (10000, 0.0f);
    rig.values[param::modEnabled] = 1.0f;
    runModulation (reference, rig, skipL, skipR);
    std::vector<float> onL (512, 1.0f), onR (512, 1.0f), refL (512, 1.0f), refR (512, 1.0f);
    runModulation (modulation, rig, onL, onR);
    runModulation (reference, rig, refL, refR);
    for (size_t i = 0; i < onL.size(); ++i)
        ASSERT_NEAR (onL[i], refL[i], 1e-6f) << i;
}

TEST (SineOscillator, ValuesDependOnTheSamplePositionNotOnTheChunks)
{
    // The chunk lengths a host's blocks can produce; each chunk starts with start(), as the
    // stages' setup does.
    const auto run = [] (int chunk) {
        SineOscillator oscillator;
        oscillator.reset();
        std::vector<double> values;
        for (int i = 0; i < 20000; ++i)
        {
            if (i % chunk == 0)
                oscillator.start (twoPi * 5.3 / 48000.0);
            values.push_back (oscillator.sine);
            values.push_back (oscillator.cosine);
            EXPECT_NEAR (oscillator.sine, std::sin (oscillator.phase), 1e-12) << i;
            oscillator.advance();
        }
        return values;
    };
    const auto reference = run (512);
    for (const int chunk : { 1, 7, 128, 333, 4096 })
        EXPECT_TRUE (run (chunk) == reference) << "chunks of " << chunk;
}
