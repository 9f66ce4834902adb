/*
 * Tests the delay stage and its ducker. Most tests drive a single Delay through StageRig, and a
 * few run the whole engine through EngineRun to include its latency and parameter smoothing.
 * plainEcho sets up a fully wet single echo: no feedback, wide filters, and ducking, ping-pong and
 * sync off, so each test changes only what it measures. runDelay overwrites both buffers in place
 * with the stage output. The tests read the results back as echo onsets, windowed RMS levels, or
 * the delay's fromTime, toTime and crossfade state.
 */
#include "engine/Delay.h"
#include "engine/Ducker.h"
#include "tests/engine2/Signals.h"
#include "tests/engine2/StageRig.h"

#include <gtest/gtest.h>

using namespace fenwa;
using namespace fenwa::test;

namespace
{
// Wide lowcut and highcut keep the filters from changing the windowed RMS ratios the feedback and
// ping-pong tests compare.
void plainEcho (ParameterSnapshot& v)
{
    v[param::delayEnabled] = 1.0f;
    v[param::delayMix] = 100.0f;
    v[param::delayFeedback] = 0.0f;
    v[param::delayLowcut] = 20.0f;
    v[param::delayHighcut] = 16000.0f;
    v[param::delayDuck] = 0.0f;
    v[param::delayPingpong] = 0.0f;
    v[param::delaySync] = 0.0f;
}

// Each sample is replaced by the stage output. The rig's chunk parameters and per-sample fraction
// t are passed through unchanged.
void runDelay (Delay& delay, StageRig& rig, std::vector<float>& left, std::vector<float>& right)
{
    rig.run (delay, left.size(), [&] (const ChunkParameters& p, size_t i, float t) { delay.process (left[i], right[i], t, p); });
}

// Gives a 0.5-amplitude 1 kHz sine at 48 kHz with everything from sample length onward zeroed. For
// example, toneBurst (48000, 2400) is 50 ms of tone followed by 950 ms of silence, so 100 ms
// echoes fall into separate windows.
std::vector<float> toneBurst (size_t total, size_t length)
{
    auto v = sine ((int) total, 1000.0, 48000.0, 0.5f);
    std::fill (v.begin() + (long) length, v.end(), 0.0f);
    return v;
}
} // namespace

// A free time converts as ms × rate / 1000, so 375 ms at 48 kHz is 18000. A synced time is a beat
// of 60 × rate / bpm samples times the division's fraction. At 120 BPM a beat is 24000 samples:
// 1/8D (0.75 beat) gives 18000, and 1/16T (1/6 beat) gives 4000.
TEST (Delay, TimeInSamplesFreeAndSynced)
{
    struct Case { double rate; float sync, bpm, division, ms; double samples; };
    const Case cases[] = {
        { 48000, 0, 120, 0, 375, 18000 },                // the free default
        { 48000, 1, 120, 7, 375, 18000 },                // 1/8D at 120 BPM: the same 375 ms
        { 48000, 1, 20, 11, 375, 576000 },               // 1/1 at 20 BPM: 12 s, the longest
        { 48000, 1, 120, 1, 375, 4000 },                 // 1/16T
        { 44100, 1, 120, 3, 375, 7350 },                 // 1/8T
        { 48000, 1, 130, 0, 375, 60.0 * 48000 / 130 * 0.125 }, // 1/32, a fractional time
        { 48000, 1, 300, 6, 375, 60.0 * 48000 / 300 * (2.0 / 3.0) },
        { 96000, 0, 120, 0, 20, 1920 },
    };
    for (const auto& c : cases)
    {
        StageRig rig;
        rig.sampleRate = c.rate;
        rig.values[param::delaySync] = c.sync;
        rig.values[param::tempoBpm] = c.bpm;
        rig.values[param::delayDivision] = c.division;
        rig.values[param::delayTime] = c.ms;
        // The comparison is exact, so a fractional result such as 22153.85 × 0.125 at 130 BPM must
        // not be rounded to whole samples.
        EXPECT_DOUBLE_EQ (Delay::timeInSamples (rig.chunk (512)), c.samples) << c.bpm << " BPM, division " << c.division;
    }
}

// An impulse at sample 100 must come out exactly at 100 + latency + delay time. At 100 % mix every
// earlier output sample is zero, so the first non-zero sample marks the echo.
TEST (Delay, FirstEchoLandsAtTheSetTimePlusTheEngineLatency)
{
    struct Case { double rate; float sync, bpm, division, ms; int samples; };
    const Case cases[] = {
        { 48000, 0, 120, 0, 375, 18000 }, { 48000, 0, 120, 0, 20, 960 },   { 48000, 1, 120, 7, 0, 18000 },
        { 48000, 1, 120, 1, 0, 4000 },    { 48000, 1, 100, 8, 0, 28800 },   { 44100, 1, 120, 3, 0, 7350 },
        { 96000, 0, 120, 0, 500, 48000 }, { 48000, 1, 20, 11, 0, 576000 },
    };
    for (const auto& c : cases)
    {
        EngineRun run (c.rate);
        plainEcho (run.params);
        run.params[param::delaySync] = c.sync;
        run.params[param::tempoBpm] = c.bpm;
        run.params[param::delayDivision] = c.division;
        run.params[param::delayTime] = c.ms;
        // The buffer holds the echo, the engine latency and 2000 extra samples, so the onset lies
        // inside it.
        std::vector<float> input ((size_t) (c.samples + run.latency() + 2000), 0.0f);
        input[100] = 1.0f;
        const auto out = run.processMono (input);
        // At 100 % mix only the echo is heard: silence until it starts.
        const auto onset = (size_t) (std::find_if (out.begin(), out.end(), [] (float y) { return y != 0.0f; }) - out.begin());
        EXPECT_EQ (onset, (size_t) (100 + run.latency() + c.samples)) << c.rate << " Hz, " << c.samples;
        // The min keeps the index in range when no non-zero sample is found and onset equals
        // out.size().
        EXPECT_GT (std::fabs (out[std::min (onset, out.size() - 1)]), 0.1f);
    }
}

// With a 100 ms (4800-sample) time and a 2400-sample burst, repeat k fills window [k × 4800, k ×
// 4800 + 2400). The RMS of each repeat over the one before must equal the feedback fraction.
// Repeats 1 to 6 give five ratios.
TEST (Delay, EachRepeatDecaysByTheFeedback)
{
    // A setting beyond the registry's 85 % (a bad snapshot) is held at 85 %.
    const std::pair<float, double> cases[] = { { 30.0f, 0.3 }, { 50.0f, 0.5 }, { 85.0f, 0.85 }, { 200.0f, 0.85 } };
    for (const auto& [feedback, expectedRatio] : cases)
    {
        Delay delay;
        delay.prepare (48000);
        StageRig rig;
        plainEcho (rig.values);
        rig.values[param::delayTime] = 100.0f;
        rig.values[param::delayFeedback] = feedback;
        // Only the left channel gets the burst. The silent right channel then shows whether any
        // echo crosses between channels.
        auto left = toneBurst (48000, 2400);
        std::vector<float> right (left.size(), 0.0f);
        runDelay (delay, rig, left, right);
        for (size_t k = 1; k < 6; ++k)
        {
            const double ratio = rms (left, (k + 1) * 4800, (k + 1) * 4800 + 2400) / rms (left, k * 4800, k * 4800 + 2400);
            EXPECT_NEAR (ratio, expectedRatio, 0.01) << "feedback " << feedback << ", repeat " << k;
        }
        // Without ping-pong each channel echoes only itself.
        EXPECT_EQ (rms (right, 0, right.size()), 0.0);
    }
}

// With ping-pong, repeat k lands on the left for odd k and on the right for even k, at burst ×
// 0.5^(k−1). For example, repeat 3 is on the left at a quarter of the burst RMS, and the right
// channel must stay below 1 % of that.
TEST (Delay, PingPongAlternatesSides)
{
    Delay delay;
    delay.prepare (48000);
    StageRig rig;
    plainEcho (rig.values);
    rig.values[param::delayTime] = 100.0f;
    rig.values[param::delayFeedback] = 50.0f;
    rig.values[param::delayPingpong] = 1.0f;
    auto left = toneBurst (48000, 2400), right = left;
    const double burst = rms (left, 0, 2400);
    runDelay (delay, rig, left, right);
    for (size_t k = 1; k <= 6; ++k)
    {
        const double l = rms (left, k * 4800, k * 4800 + 2400), r = rms (right, k * 4800, k * 4800 + 2400);
        const double expected = burst * std::pow (0.5, (double) k - 1.0);
        const bool onLeft = k % 2 == 1;
        EXPECT_NEAR (onLeft ? l : r, expected, expected * 0.02) << "repeat " << k;
        EXPECT_LT (onLeft ? r : l, expected * 0.01) << "repeat " << k;
    }
}

// The cases fit a ducking fraction that rises linearly from 0 at −36 dBFS to 1 at −12 dBFS. At −24
// dBFS the fraction is 0.5, so 6 dB of depth ducks by 3 dB. At −18 dBFS the fraction is 0.75, so
// 24 dB of depth ducks by 18 dB. A depth of 0 never ducks.
TEST (Delay, DuckingDepthFollowsTheDryLevel)
{
    struct Case { float depth, levelDb, expectedDb; };
    const Case cases[] = {
        { 6, -40, 0 }, { 6, -36, 0 }, { 6, -24, -3 }, { 6, -12, -6 }, { 6, 0, -6 }, { 4, -24, -2 }, { 24, -18, -18 }, { 0, -6, 0 },
    };
    for (const auto& c : cases)
    {
        Ducker ducker;
        ducker.setup (48000, c.depth);
        const float level = std::pow (10.0f, 0.05f * c.levelDb);
        float gain = 1.0f;
        // One second of calls at a steady level lets the gain settle before it is read.
        for (int i = 0; i < 48000; ++i)
            gain = ducker.gain (level, -0.5f * level);
        EXPECT_NEAR (20.0 * std::log10 (gain), c.expectedDb, 0.01) << c.depth << " dB at " << c.levelDb << " dBFS";
    }

    // In the stage: a steady square-wave key at -24 dBFS lowers the echoes by 3 dB with 6 dB depth.
    auto echoLevel = [] (float depth) {
        Delay delay;
        delay.prepare (48000);
        StageRig rig;
        plainEcho (rig.values);
        rig.values[param::delayTime] = 50.0f;
        rig.values[param::delayDuck] = depth;
        std::vector<float> left (48000), right (48000);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = (i / 24) % 2 == 0 ? 0.063095734f : -0.063095734f;
        runDelay (delay, rig, left, right);
        // The second half of the buffer is measured, after the echo and the ducking have settled.
        return rms (left, 24000, 48000);
    };
    EXPECT_NEAR (20.0 * std::log10 (echoLevel (6.0f) / echoLevel (0.0f)), -3.0, 0.05);
}

// The default 375 ms time is 18000 samples at 48 kHz. After 2400 samples the initial state has no
// fade pending, so crossfade reads 1.
TEST (Delay, TimeChangeCrossfadesOverFiftyMillisecondsAndQueuesTheNext)
{
    Delay delay;
    delay.prepare (48000);
    StageRig rig;
    plainEcho (rig.values);
    std::vector<float> left (2400, 0.1f), right (2400, 0.1f);
    runDelay (delay, rig, left, right);
    EXPECT_EQ (delay.toTime(), 18000.0);
    EXPECT_EQ (delay.crossfade(), 1.0f);

    // A change of 0.01 samples or less starts nothing.
    rig.values[param::delayTime] = 375.0001f;
    std::vector<float> l (480, 0.1f), r (480, 0.1f);
    runDelay (delay, rig, l, r);
    EXPECT_EQ (delay.toTime(), 18000.0);

    // 500 ms is 24000 samples. 1200 samples into the 2400-sample (50 ms) fade, crossfade is 0.5.
    rig.values[param::delayTime] = 500.0f;
    std::vector<float> a (1200, 0.1f), b (1200, 0.1f);
    runDelay (delay, rig, a, b);
    EXPECT_EQ (delay.fromTime(), 18000.0);
    EXPECT_EQ (delay.toTime(), 24000.0);
    EXPECT_NEAR (delay.crossfade(), 0.5f, 1e-4f);

    // A second change during the fade waits until it has finished, then fades on.
    rig.values[param::delayTime] = 600.0f;
    runDelay (delay, rig, a, b);
    EXPECT_EQ (delay.toTime(), 24000.0);
    EXPECT_EQ (delay.crossfade(), 1.0f);
    runDelay (delay, rig, l, r);
    EXPECT_EQ (delay.fromTime(), 24000.0);
    EXPECT_EQ (delay.toTime(), 28800.0);
}

TEST (Delay, SmoothedTimeChangeIsFreeOfJumpsAndSettlesOnTheNewTime)
{
    // The time parameter glides (one-pole per chunk) and every step of it is a 50 ms crossfade,
    // so a steady tone through the echo never jumps: its sample-to-sample change stays within
    // the tone's own slope plus what a crossfade between two taps can add.
    EngineRun run;
    plainEcho (run.params);
    const float level = 0.5f;
    const double frequency = 1000.0;
    auto input = sine (48000 * 3, frequency, 48000.0, level);
    std::vector<float> left (input), right (input);
    const size_t change = 48000;
    std::vector<float> l1 (left.begin(), left.begin() + (long) change), r1 (l1);
    run.process (l1, r1);
    run.params[param::delayTime] = 500.0f;
    std::vector<float> l2 (left.begin() + (long) change, left.end()), r2 (l2);
    run.process (l2, r2);
    l1.insert (l1.end(), l2.begin(), l2.end());

    // The steepest step of a sine is amplitude × 2π f / rate, about 0.0654 per sample here.
    const double slope = level * 2.0 * pi * frequency / 48000.0;
    // A 2 % margin on the slope is added, plus 2 × level / 2400: two taps differ by at most 2 ×
    // level, and the crossfade spreads that difference over 2400 samples.
    const double bound = slope * 1.02 + 2.0 * level / 2400.0;
    double largest = 0.0;
    // The scan starts at sample 20000, after the 375 ms echo has begun, so the jump from silence
    // to the echo's onset is not counted.
    for (size_t i = 20000; i < l1.size(); ++i)
        largest = std::max (largest, (double) std::fabs (l1[i] - l1[i - 1]));
    EXPECT_LT (largest, bound);
    EXPECT_GT (largest, slope * 0.9); // the tone is really there

    // After two seconds of smoothing, the delay must have arrived at the full 500 ms (24000
    // samples) with no fade pending.
    EXPECT_EQ (run.engine->delay.toTime(), 24000.0);
    EXPECT_EQ (run.engine->delay.crossfade(), 1.0f);
}

// At 0 % mix the output must equal the input bit for bit, even with 60 % feedback running inside.
TEST (Delay, MixZeroIsTheInputExactly)
{
    Delay delay;
    delay.prepare (48000);
    StageRig rig;
    plainEcho (rig.values);
    rig.values[param::delayMix] = 0.0f;
    rig.values[param::delayFeedback] = 60.0f;
    auto left = noise (30000, 1, 0.7f), right = noise (30000, 2, 0.7f);
    const auto inL = left, inR = right;
    runDelay (delay, rig, left, right);
    EXPECT_EQ (left, inL);
    EXPECT_EQ (right, inR);
}
