/*
 * Tests the output stage's limiter, gain release, channel routing, polarity and dither. Each test
 * runs either a lone OutputStage through StageRig or the whole engine through EngineRun. runOutput
 * passes each sample as both the processed signal and the dry signal, and writes the result back
 * in place. The EffectsSoak tests run the full engine for long stretches and check that the output
 * stays finite, has no subnormal values, and that processing does not allocate. The last test
 * builds ChunkParameters by hand and checks that processing a block at once matches processing it
 * sample by sample, bit for bit.
 */
#include "engine/OutputStage.h"
#include "tests/TestSupport.h"
#include "tests/engine2/Signals.h"
#include "tests/engine2/StageRig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <map>

using namespace fenwa;
using namespace fenwa::test;

namespace
{
// The same buffers serve as the stage input, the dry input and the output.
void runOutput (OutputStage& stage, StageRig& rig, std::vector<float>& left, std::vector<float>& right)
{
    rig.run (stage, left.size(), [&] (const ChunkParameters& p, size_t i, float t) {
        stage.process (left[i], right[i], left[i], right[i], t, p);
    });
}

// Loud noise with full-scale and beyond-full-scale clicks.
std::vector<float> loudNoiseWithClicks (int n, unsigned seed)
{
    // Starting at sample 777, a click every 4801 samples replaces the noise. Clicks alternate
    // between +3.0 and −1.0: sample 777 gets 3.0 and sample 5578 gets −1.0.
    auto v = noise (n, seed, 1.0f);
    for (int i = 777; i < n; i += 4801)
        v[(size_t) i] = (i / 4801) % 2 == 0 ? 3.0f : -1.0f;
    return v;
}
} // namespace

// An output ceiling of −1 dB is 0.8912509 linear. Clicks of 3.0 pushed up to +12 dB are far beyond
// it, and with delay and reverb on the limiter must hold them at every tested rate.
TEST (OutputStage, NeverExceedsTheCeilingAtAnySampleRate)
{
    struct Case { double rate; float ditherChoice; float levelDb; };
    const Case cases[] = {
        { 44100, 0, 12 }, { 48000, 0, 12 }, { 96000, 0, 12 }, { 192000, 0, 12 },
        { 44100, 1, 6 },  { 48000, 2, 6 },  { 96000, 1, 0 },  { 192000, 2, 12 },
    };
    for (const auto& c : cases)
    {
        EngineRun run (c.rate);
        run.params[param::outputLimiter] = 1.0f;
        run.params[param::delayEnabled] = 1.0f;
        run.params[param::reverbEnabled] = 1.0f;
        run.params[param::outputLevel] = c.levelDb;
        run.params[param::outputCeiling] = -1.0f;
        run.params[param::outputDither] = c.ditherChoice;
        auto left = loudNoiseWithClicks ((int) c.rate, 1), right = loudNoiseWithClicks ((int) c.rate, 2);
        run.process (left, right);
        const float ceiling = 0.8912509f;
        // Choice 0 means no dither, 1 means a 16-bit step (1/2^15) and 2 means a 24-bit step
        // (1/2^23). The < 1.5 test separates 1 from 2 in float.
        const float lsb = c.ditherChoice == 0 ? 0.0f : (c.ditherChoice < 1.5f ? 1.0f / 32768.0f : 1.0f / 8388608.0f);
        float largest = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            largest = std::max ({ largest, std::fabs (left[i]), std::fabs (right[i]) });
        // Dither may move a sample to the next grid point: at most 1.5 steps beyond the limited value.
        EXPECT_LE (largest, ceiling + 1.5f * lsb) << c.rate << " Hz, dither " << c.ditherChoice;
        // The largest sample must also come within 5 % of the ceiling, which shows the loud input
        // actually reached the limiter.
        EXPECT_GT (largest, ceiling * 0.95f) << "the limiter should have been working";
    }
}

// The look-ahead is 1 ms rounded up: 45 samples at 44.1 kHz, 48 at 48 kHz and 96 at 96 kHz.
TEST (OutputStage, SinglePeakIsCaughtAtTheCeilingAndTheGainReleasesWithItsTimeConstant)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const int lookahead = (int) std::ceil (0.001 * rate);
        OutputStage stage;
        stage.prepare (rate, lookahead);
        StageRig rig;
        rig.sampleRate = rate;
        const auto total = (size_t) (0.5 * rate);
        std::vector<float> left (total, 0.0f), right (total, 0.0f), gain (total);
        left[1000] = 1.0f;
        rig.run (stage, total, [&] (const ChunkParameters& p, size_t i, float t) {
            stage.process (left[i], right[i], left[i], right[i], t, p);
            gain[i] = stage.gain();
        });
        // The lone peak at sample 1000 must come out look-ahead samples later, scaled exactly to
        // the ceiling, and be the largest output sample.
        EXPECT_FLOAT_EQ (left[1000 + (size_t) lookahead], 0.8912509f) << rate;
        EXPECT_EQ (argmaxAbs (left, 0, total), 1000u + (size_t) lookahead);
        // The gain holds while the peak is in the window, then recovers as 1 - (1 - c) rel^k.
        EXPECT_FLOAT_EQ (gain[1000 + (size_t) lookahead], 0.8912509f);
        const size_t released = 1000 + (size_t) lookahead + 1;
        // rel is the one-pole factor for an 80 ms time constant. At k = 0.08 × rate, rel^(k+1) is
        // about e^−1, so the gain has climbed back to about 1 − 0.1087 × 0.368 ≈ 0.960.
        const double rel = std::exp (-1.0 / (0.08 * rate));
        for (const double seconds : { 0.0, 0.01, 0.08, 0.24 })
        {
            const auto k = (size_t) (seconds * rate);
            const double expected = 1.0 - (1.0 - 0.8912509) * std::pow (rel, (double) k + 1.0);
            EXPECT_NEAR (gain[released + k], expected, 2e-5) << rate << " Hz, " << seconds << " s";
        }
    }
}

// Two equal peaks of 2.0 arrive 30 samples apart with a 48-sample look-ahead. The gain reaches
// ceiling / 2 on the first peak and holds there until the second peak has left the window at 130 +
// 48. Release may start only one sample later.
TEST (OutputStage, EqualPeaksHoldTheWindowUntilTheLaterOneExpires)
{
    OutputStage stage;
    stage.prepare (48000, 48);
    StageRig rig;
    std::vector<float> left (2000, 0.0f), right (2000, 0.0f), gain (2000);
    left[100] = left[130] = 2.0f;
    rig.run (stage, 2000, [&] (const ChunkParameters& p, size_t i, float t) {
        stage.process (left[i], right[i], left[i], right[i], t, p);
        gain[i] = stage.gain();
    });
    const float held = 0.8912509f / 2.0f;
    EXPECT_FLOAT_EQ (gain[100], held);
    EXPECT_FLOAT_EQ (gain[130 + 48], held);
    EXPECT_GT (gain[130 + 49], held);
}

// With the limiter off, the stage is a pure 48-sample delay times the level gain. Noise at four
// times full scale and +9 dB must pass unchanged, with exact float equality.
TEST (OutputStage, LimiterOffIsTheExactDelayedSignal)
{
    for (const float levelDb : { 0.0f, 9.0f })
    {
        OutputStage stage;
        stage.prepare (48000, 48);
        StageRig rig;
        rig.values[param::outputLimiter] = 0.0f;
        rig.values[param::outputLevel] = levelDb;
        auto left = noise (5000, 1, 4.0f), right = noise (5000, 2, 4.0f);
        const auto inL = left, inR = right;
        runOutput (stage, rig, left, right);
        const float gain = decibelsToGain (levelDb);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (left[i], i < 48 ? 0.0f : inL[i - 48] * gain) << i;
            ASSERT_EQ (right[i], i < 48 ? 0.0f : inR[i - 48] * gain) << i;
        }
    }

    // Through the whole engine at 0 % output mix the stage works on the raw input, aligned by
    // the amplifier latency, and the limiter adds its look-ahead: exactly the input, late by the
    // reported latency.
    EngineRun run;
    // The engine's reported latency must be exactly how late the raw input comes out at 0 % output
    // mix.
    const auto latency = (size_t) run.latency();
    run.params[param::outputMix] = 0.0f;
    auto l2 = noise (20000, 5, 2.0f), r2 = noise (20000, 6, 2.0f);
    const auto in2L = l2, in2R = r2;
    run.process (l2, r2);
    for (size_t i = 0; i < l2.size(); ++i)
    {
        ASSERT_EQ (l2[i], i < latency ? 0.0f : in2L[i - latency]) << i;
        ASSERT_EQ (r2[i], i < latency ? 0.0f : in2R[i - latency]) << i;
    }
}

// Each case on its own, whether mono, dual-mono routing or zero width, must make both channels
// equal bit for bit. The RMS check rules out passing by silence.
TEST (OutputStage, MonoDualMonoAndZeroWidthGiveIdenticalChannels)
{
    struct Case { float mono, routing, width; };
    for (const auto& c : { Case { 1, 0, 100 }, Case { 0, 1, 100 }, Case { 0, 0, 0 } })
    {
        OutputStage stage;
        stage.prepare (48000, 48);
        StageRig rig;
        rig.values[param::outputMono] = c.mono;
        rig.values[param::outputRouting] = c.routing;
        rig.values[param::outputWidth] = c.width;
        auto left = noise (3000, 1, 0.5f), right = noise (3000, 2, 0.5f);
        runOutput (stage, rig, left, right);
        EXPECT_EQ (left, right);
        EXPECT_GT (rms (left, 100, 3000), 0.1);
    }
}

// Both channels are joined into one vector so that a single loop checks every sample for exact
// negation.
TEST (OutputStage, PolarityInvertsBothChannels)
{
    auto render = [] (float phase) {
        OutputStage stage;
        stage.prepare (48000, 48);
        StageRig rig;
        rig.values[param::outputPhase] = phase;
        auto left = loudNoiseWithClicks (6000, 1), right = loudNoiseWithClicks (6000, 2);
        runOutput (stage, rig, left, right);
        left.insert (left.end(), right.begin(), right.end());
        return left;
    };
    const auto plain = render (0.0f), inverted = render (1.0f);
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ (inverted[i], -plain[i]) << i;
}

// Dither is added to digital silence here, so the output is pure dither noise. That makes its
// distribution measurable.
TEST (OutputStage, DitherOnDigitalSilence)
{
    struct Case { float choice; float lsb; };
    for (const auto& c : { Case { 1, 1.0f / 32768.0f }, Case { 2, 1.0f / 8388608.0f } })
    {
        OutputStage stage;
        stage.prepare (48000, 48);
        StageRig rig;
        rig.values[param::outputDither] = c.choice;
        const size_t total = 400000;
        std::vector<float> left (total, 0.0f), right (total, 0.0f);
        runOutput (stage, rig, left, right);

        // Triangular noise of +-1 step, rounded: -1, 0, +1 steps with 1/8, 3/4, 1/8.
        std::map<int, int> counts;
        double sum = 0.0, sumSquares = 0.0, cross = 0.0;
        for (size_t i = 0; i < total; ++i)
        {
            const float steps = left[i] / c.lsb;
            // Every output sample must be a whole number of steps, which shows it was rounded to
            // the grid.
            ASSERT_EQ (steps, std::round (steps)) << i;
            ++counts[(int) steps];
            sum += steps;
            sumSquares += steps * steps;
            cross += (double) steps * (right[i] / c.lsb);
        }
        EXPECT_EQ (counts.size(), 3u);
        EXPECT_NEAR (counts[-1] / (double) total, 0.125, 0.003);
        EXPECT_NEAR (counts[1] / (double) total, 0.125, 0.003);
        EXPECT_NEAR (sum / (double) total, 0.0, 0.003);
        EXPECT_NEAR (sumSquares / (double) total, 0.25, 0.005);
        EXPECT_NEAR (cross / (double) total, 0.0, 0.005); // the channels' noise is independent
        // The generators start from fixed seeds: the first left noise is 0.0098 - 0.886, one step down.
        EXPECT_EQ (left[0], -c.lsb);
    }

    // Off: no rounding at all.
    OutputStage stage;
    stage.prepare (48000, 48);
    StageRig rig;
    std::vector<float> left (1000, 0.0f), right (1000, 0.0f);
    runOutput (stage, rig, left, right);
    EXPECT_EQ (rms (left, 0, left.size()), 0.0);
}

// Through the whole engine, dither choice 1 must leave every left sample on the 16-bit grid, where
// sample × 32768 is a whole number.
TEST (OutputStage, DitheredEngineOutputLiesOnTheSixteenBitGrid)
{
    EngineRun run;
    run.params[param::outputDither] = 1.0f;
    auto left = noise (20000, 7, 0.3f), right = noise (20000, 8, 0.3f);
    run.process (left, right);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const float steps = left[i] * 32768.0f;
        ASSERT_EQ (steps, std::round (steps)) << i;
    }
}

// Runs sixty seconds of loud noise with clicks through maximum delay feedback (85 %), a 12 s hall
// at full size, shimmer and chorus, at +12 dB with the limiter off. Every sample must be finite
// and not subnormal, and the output must stay below 1000. Ten seconds of silence follow so the
// decaying tails are checked too.
TEST (EffectsSoak, LoudInputWithMaximumFeedbackAndLongHallStaysFinite)
{
    EngineRun run;
    run.params = defaults();
    run.params[param::delayEnabled] = 1.0f;
    run.params[param::delayFeedback] = 85.0f;
    run.params[param::delayMix] = 100.0f;
    run.params[param::delayLowcut] = 20.0f;
    run.params[param::delayHighcut] = 16000.0f;
    run.params[param::reverbEnabled] = 1.0f;
    run.params[param::reverbType] = 2.0f;
    run.params[param::reverbDecay] = 12.0f;
    run.params[param::reverbSize] = 100.0f;
    run.params[param::reverbMix] = 100.0f;
    run.params[param::reverbHighcut] = 18000.0f;
    run.params[param::modShimmer] = 100.0f;
    run.params[param::chorusEnabled] = 1.0f;
    run.params[param::outputLevel] = 12.0f;
    run.params[param::outputLimiter] = 0.0f;
    float largest = 0.0f;
    auto check = [&] (const std::vector<float>& out) {
        for (const float y : out)
        {
            ASSERT_TRUE (std::isfinite (y));
            // A non-zero magnitude below FLT_MIN is a subnormal float.
            ASSERT_TRUE (y == 0.0f || std::fabs (y) >= FLT_MIN) << "denormal " << y;
            largest = std::max (largest, std::fabs (y));
        }
    };
    for (int second = 0; second < 60; ++second)
    {
        auto left = loudNoiseWithClicks (48000, (unsigned) second), right = loudNoiseWithClicks (48000, (unsigned) second + 100);
        run.process (left, right);
        check (left);
        check (right);
    }
    EXPECT_LT (largest, 1000.0f);
    // And the tails die down without denormals.
    for (int second = 0; second < 10; ++second)
    {
        std::vector<float> left (48000, 0.0f), right (48000, 0.0f);
        run.process (left, right);
        check (left);
        check (right);
    }
}

// One second of noise fills short delay, room and chorus tails. Twenty seconds of silence then let
// them decay, and any subnormal sample fails the test.
TEST (EffectsSoak, ShortTailsDecayToSilenceWithoutDenormals)
{
    EngineRun run;
    run.params[param::delayEnabled] = 1.0f;
    run.params[param::delayFeedback] = 20.0f;
    run.params[param::reverbEnabled] = 1.0f;
    run.params[param::reverbType] = 0.0f;
    run.params[param::reverbDecay] = 0.2f;
    run.params[param::chorusEnabled] = 1.0f;
    run.processMono (noise (48000, 9, 0.8f));
    for (int second = 0; second < 20; ++second)
    {
        const auto out = run.processMono (std::vector<float> (48000, 0.0f));
        for (const float y : out)
            ASSERT_TRUE (y == 0.0f || std::fabs (y) >= FLT_MIN) << "denormal after " << second << " s";
    }
}

// Every effect option is switched on, and one block is processed before the counter is created.
// The ten counted blocks then include a delay time change, a reverb type change and a global
// bypass, and none of them may allocate.
TEST (EffectsSoak, EveryEffectFeatureProcessesWithoutAllocating)
{
    EngineRun run;
    run.params = defaults();
    for (const int index : { param::chorusEnabled, param::delayEnabled, param::reverbEnabled, param::delayPingpong, param::delaySync,
                             param::modTremSync })
        run.params[(size_t) index] = 1.0f;
    run.params[param::modShimmer] = 100.0f;
    run.params[param::modTremDepth] = 50.0f;
    run.params[param::modMotion] = 50.0f;
    run.params[param::outputDither] = 2.0f;
    auto left = noise (8192, 1, 0.5f), right = noise (8192, 2, 0.5f);
    run.process (left, right);
    AllocationCounter counter;
    run.params[param::delayDivision] = 3.0f; // a time change, crossfaded
    run.params[param::reverbType] = 2.0f;
    run.params[param::globalBypass] = 1.0f;  // and a flush
    for (int k = 0; k < 10; ++k)
        run.process (left, right);
    EXPECT_EQ (counter.count(), 0u);
}

// The stage is run two ways with identical ChunkParameters: once a whole chunk at a time and once
// sample by sample with t = (i + 1) / n. The outputs must match bit for bit, and the limiter gain
// must match at the end of every chunk. The input is 20000 loud samples, 40000 quiet, 40000
// silent, then 3000 quiet and 3000 silent.
TEST (OutputStage, ChunkGivesTheSampleBySampleOutputBitForBit)
{
    // Loud stretches the limiter works on, quiet ones below the ceiling while the gain releases
    // and after it has come to rest, and silence long enough to rest; mix and level ramping from
    // chunk to chunk, chunks of uneven sizes.
    struct Case { float limiter, dither, width, mono, phase, ceilingDb; };
    const Case cases[] = {
        { 1, 0, 100, 0, 0, -1 }, { 1, 1, 100, 0, 0, -0.1f }, { 1, 2, 140, 0, 1, -3 },
        { 0, 1, 100, 0, 0, -1 }, { 1, 0, 0, 0, 0, -6 },     { 1, 1, 60, 1, 0, -1 },
    };
    auto input = [] (unsigned seed) {
        auto v = loudNoiseWithClicks (20000, seed);
        const auto quiet = noise (40000, seed + 10, 0.3f);
        v.insert (v.end(), quiet.begin(), quiet.end());
        v.insert (v.end(), 40000, 0.0f);
        const auto again = noise (3000, seed + 20, 0.2f);
        v.insert (v.end(), again.begin(), again.end());
        v.insert (v.end(), 3000, 0.0f);
        return v;
    };
    const auto left = input (1), right = input (2);
    const auto dryLeft = noise ((int) left.size(), 3, 0.5f), dryRight = noise ((int) left.size(), 4, 0.5f);
    for (const auto& c : cases)
    {
        OutputStage byChunk, bySample;
        byChunk.prepare (48000, 48);
        bySample.prepare (48000, 48);
        auto snapshot = defaults();
        snapshot[param::outputLimiter] = c.limiter;
        snapshot[param::outputDither] = c.dither;
        snapshot[param::outputWidth] = c.width;
        snapshot[param::outputMono] = c.mono;
        snapshot[param::outputPhase] = c.phase;
        snapshot[param::outputCeiling] = c.ceilingDb;
        // The chunk parameters point at these arrays. last is copied from current before current
        // changes, so each chunk ramps from the previous chunk's values to the new ones.
        float last[parameterCount], current[parameterCount], lastGain[parameterCount], currentGain[parameterCount];
        std::copy (snapshot.begin(), snapshot.end(), current);
        bool rested = false;
        size_t offset = 0;
        for (int chunk = 0; offset < left.size(); ++chunk)
        {
            // Every third chunk is 512 samples, and the others run from 1 to 511 samples. For
            // example, chunk 1 is 1 + 97 = 98 samples and chunk 2 is 1 + 194 = 195. The last chunk
            // is cut to what is left of the input.
            const int n = (int) std::min<size_t> ((size_t) (chunk % 3 == 0 ? 512 : 1 + (chunk * 97) % 511), left.size() - offset);
            std::copy (current, current + parameterCount, last);
            current[param::outputMix] = chunk % 5 == 0 ? 70.0f : 100.0f;
            current[param::outputLevel] = chunk % 4 == 0 ? 3.0f : 0.0f;
            // The silence stays silent through the mix only where the dry signal is silent too.
            if (left[offset] == 0.0f)
                current[param::outputMix] = 100.0f;
            for (int i = 0; i < parameterCount; ++i)
            {
                // Gains are computed for every parameter, whether or not it is in decibels, so
                // each stage reads whichever entries it needs.
                lastGain[i] = decibelsToGain (last[i]);
                currentGain[i] = decibelsToGain (current[i]);
            }
            ChunkParameters p;
            p.last = last;
            p.current = current;
            p.lastGain = lastGain;
            p.currentGain = currentGain;
            p.target = &snapshot;
            p.numSamples = n;
            byChunk.setup (p);
            bySample.setup (p);
            float l[512], r[512], dl[512], dr[512];
            for (int i = 0; i < n; ++i)
            {
                l[i] = left[offset + (size_t) i];
                r[i] = right[offset + (size_t) i];
                // Silence is decided from the first sample of the chunk. In silent chunks the dry
                // signal is zeroed as well, so the limiter can come to rest.
                const bool silent = left[offset] == 0.0f;
                dl[i] = silent ? 0.0f : dryLeft[offset + (size_t) i];
                dr[i] = silent ? 0.0f : dryRight[offset + (size_t) i];
            }
            float sl[512], sr[512];
            std::copy (l, l + n, sl);
            std::copy (r, r + n, sr);
            byChunk.process (l, r, dl, dr, p);
            for (int i = 0; i < n; ++i)
            {
                // The last sample of a chunk has t = 1, the same end point the chunk-at-once
                // processing reaches.
                bySample.process (sl[i], sr[i], dl[i], dr[i], (float) (i + 1) / (float) n, p);
                // memcmp compares the raw bits, so even a sign difference on zero counts as a
                // mismatch.
                ASSERT_TRUE (std::memcmp (&l[i], &sl[i], sizeof (float)) == 0 && std::memcmp (&r[i], &sr[i], sizeof (float)) == 0)
                    << "sample " << offset + (size_t) i << ": " << l[i] << " vs " << sl[i] << ", " << r[i] << " vs " << sr[i];
            }
            ASSERT_EQ (byChunk.gain(), bySample.gain()) << offset;
            // At least one chunk must end with the limiter at rest, so the resting path is
            // covered.
            rested = rested || byChunk.resting();
            offset += (size_t) n;
        }
        EXPECT_TRUE (rested);
        EXPECT_LT (byChunk.gain(), 1.0f) << "the gain should have held below 1 after the limiting";
    }
}
