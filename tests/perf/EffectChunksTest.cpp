// The chorus, the modulation and the delay run whole chunks at once; each must give, bit for bit,
// what its per-sample form gives, as must the oscillators' block steps.
#include "engine/Chorus.h"
#include "engine/Delay.h"
#include "engine/Ducker.h"
#include "engine/Modulation.h"
#include "tests/engine2/Signals.h"
#include "tests/engine2/StageRig.h"
#include "tests/perf/BitExact.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

using namespace fenwa;
using fenwa::test::sameBits;

namespace
{
// Chunk lengths a host's blocks produce, uneven on purpose.
int chunkLength (int chunk) { return chunk % 4 == 0 ? 512 : 1 + (chunk * 173) % 511; }

// Noise with a stretch of silence (long enough for the stages to rest) and a loud burst.
std::pair<std::vector<float>, std::vector<float>> testInput (size_t total, unsigned seed)
{
    auto left = test::noise ((int) total, seed, 0.4f), right = test::noise ((int) total, seed + 1, 0.4f);
    for (size_t i = total / 3; i < total / 2; ++i)
        left[i] = right[i] = 0.0f;
    for (size_t i = total / 2; i < total / 2 + 3000; ++i)
    {
        left[i] *= 8.0f;
        right[i] *= -6.0f;
    }
    return { left, right };
}
// Drives a stage by chunk and a copy of it by sample over testInput, with parameters that
// glide within chunks: `change (offset, values)` sets the targets before each chunk, and every
// chunk ramps from the previous chunk's values to them. The per-sample form runs
// perSample (stage, left, right, t, p) for each sample.
template <typename Stage, typename PerSample>
void compareByChunkAndBySample (Stage& byChunk, Stage& bySample, double rate, size_t total,
                                const std::function<void (size_t, ParameterSnapshot&)>& change, PerSample&& perSample,
                                const char* label)
{
    const juce::ScopedNoDenormals noDenormals;
    byChunk.prepare (rate);
    bySample.prepare (rate);
    const auto [left, right] = testInput (total, (unsigned) total);
    ParameterSnapshot values = defaults();
    change (0, values);
    std::vector<float> last (values.begin(), values.end()), current = last, gains (parameterCount, 1.0f);
    size_t offset = 0;
    for (int chunk = 0; offset < total; ++chunk)
    {
        const int n = (int) std::min<size_t> ((size_t) chunkLength (chunk), total - offset);
        last = current;
        change (offset, values);
        current.assign (values.begin(), values.end());
        ChunkParameters p;
        p.last = last.data();
        p.current = current.data();
        p.lastGain = p.currentGain = gains.data();
        p.target = &values;
        p.numSamples = n;
        p.sampleRate = rate;
        byChunk.setup (p);
        bySample.setup (p);
        ASSERT_TRUE (test::chunkMatchesSamples (byChunk, bySample, left.data() + offset, right.data() + offset, p, perSample, offset))
            << label;
        offset += (size_t) n;
    }
}

} // namespace

TEST (EffectChunks, OscillatorBlockStepsGiveTheSampleBySampleValues)
{
    // Runs and skips of every length around the anchor spacing, the increment changing between them.
    SineOscillator stepped, blocked;
    stepped.reset();
    blocked.reset();
    int chunk = 0;
    for (const int n : { 1, 7, 511, 512, 513, 1000, 2, 1536, 300, 4096, 5 })
    {
        const double increment = twoPi * (0.3 + 3.7 * (double) chunk) / 48000.0;
        stepped.start (increment);
        blocked.start (increment);
        std::vector<double> values;
        for (int i = 0; i < n; ++i)
        {
            values.push_back (stepped.sine);
            values.push_back (stepped.cosine);
            stepped.advance();
        }
        if (chunk % 3 == 2)
            blocked.skip (n);
        else
            blocked.run (n, [&] (int i, Double2 v) {
                ASSERT_TRUE (sameBits (v[0], values[(size_t) (2 * i)]) && sameBits (v[1], values[(size_t) (2 * i + 1)]))
                    << "run of " << n << ", sample " << i;
            });
        ASSERT_TRUE (sameBits (stepped.phase, blocked.phase) && sameBits (stepped.sine, blocked.sine)
                     && sameBits (stepped.cosine, blocked.cosine)) << "after " << n;
        ++chunk;
    }
}

TEST (EffectChunks, ChorusByChunkGivesTheSampleBySampleOutput)
{
    // No depth (whole-sample delays), the full depth, a depth past the range whose delays come
    // closer than a chunk (reads one sample at a time); a mix and a rate that glide.
    struct Case { double rate; float depth; };
    for (const auto c : { Case { 48000.0, 60.0f }, Case { 44100.0, 100.0f }, Case { 48000.0, 0.0f }, Case { 96000.0, 190.0f } })
    {
        Chorus byChunk, bySample;
        compareByChunkAndBySample (
            byChunk, bySample, c.rate, 60000,
            [&] (size_t offset, ParameterSnapshot& v) {
                v[param::chorusEnabled] = 1.0f;
                v[param::chorusDepth] = c.depth;
                v[param::chorusRate] = offset < 30000 ? 0.8f : 7.5f;
                v[param::chorusMix] = offset < 20000 ? 40.0f : 100.0f;
            },
            [] (Chorus& chorus, float& l, float& r, float t, const ChunkParameters& p) {
                l = chorus.process (0, l, t, p);
                r = chorus.process (1, r, t, p);
                chorus.advance();
            },
            "chorus");
    }
}

TEST (EffectChunks, ModulationByChunkGivesTheSampleBySampleOutput)
{
    Modulation byChunk, bySample;
    compareByChunkAndBySample (
        byChunk, bySample, 48000.0, 40000,
        [] (size_t offset, ParameterSnapshot& v) {
            v[param::modTremDepth] = offset < 10000 ? 50.0f : 100.0f;
            v[param::modMotion] = 70.0f;
            v[param::modWidth] = offset < 25000 ? 160.0f : 30.0f;
            v[param::modBlend] = offset < 30000 ? 100.0f : 45.0f;
        },
        [] (Modulation& modulation, float& l, float& r, float t, const ChunkParameters& p) {
            // Silence passes the chunk form untouched; the per-sample form gives the same zeros.
            modulation.process (l, r, t, p);
            modulation.advance();
        },
        "modulation");
}

TEST (EffectChunks, DelayByChunkGivesTheSampleBySampleOutput)
{
    // Free times past the range (shorter than a chunk, and below a sample), time changes with
    // their crossfades, ping-pong, feedback loud enough for the limiter, ducking, and a switch
    // off long enough for the delay to rest.
    struct Case { float firstMs, secondMs, pingPong, duck; };
    bool rested = false;
    for (const auto c : { Case { 375.0f, 20.0f, 1.0f, 6.0f }, Case { 4.0f, 7.5f, 0.0f, 24.0f }, Case { 0.01f, 30.0f, 0.0f, 0.0f } })
    {
        Delay byChunk, bySample;
        compareByChunkAndBySample (
            byChunk, bySample, 48000.0, 90000,
            [&] (size_t offset, ParameterSnapshot& v) {
                v[param::delayEnabled] = offset < 60000 ? 1.0f : 0.0f;
                v[param::delaySync] = 0.0f;
                v[param::delayTime] = offset < 20000 ? c.firstMs : c.secondMs;
                v[param::delayFeedback] = offset < 45000 ? 85.0f : 0.0f;
                v[param::delayMix] = 60.0f;
                v[param::delayPingpong] = c.pingPong;
                v[param::delayDuck] = c.duck;
                // Raised with the switch, so that the tail settles within the test and the delay rests.
                v[param::delayLowcut] = offset < 60000 ? 150.0f : 1000.0f;
            },
            [] (Delay& delay, float& l, float& r, float t, const ChunkParameters& p) { delay.process (l, r, t, p); },
            "delay");
        rested = rested || byChunk.resting();
    }
    EXPECT_TRUE (rested);
}

TEST (EffectChunks, DuckerBlockGainsStayWithinAMillionthOfTheLibraryForm)
{
    // A key rising from silence through the whole ducking range to full scale and falling back.
    std::vector<float> keyLeft, keyRight;
    for (int i = 0; i < 48000; ++i)
    {
        const float level = std::pow (10.0f, 0.05f * (-60.0f + 60.0f * (float) std::sin (test::pi * i / 48000.0)));
        keyLeft.push_back (i % 2 == 0 ? level : -level);
        keyRight.push_back (0.5f * level);
    }
    for (const float depth : { 0.0f, 4.0f, 6.0f, 24.0f })
    {
        Ducker byLibrary, byBlock;
        byLibrary.setup (48000.0, depth);
        byBlock.setup (48000.0, depth);
        for (size_t offset = 0; offset < keyLeft.size(); offset += 300)
        {
            float gains[300];
            byBlock.gains (keyLeft.data() + offset, keyRight.data() + offset, gains, 300);
            for (size_t i = 0; i < 300; ++i)
            {
                const float expected = byLibrary.gain (keyLeft[offset + i], keyRight[offset + i]);
                ASSERT_NEAR (gains[i], expected, 1.0e-6f * expected) << depth << " dB, sample " << offset + i;
            }
        }
    }
}
