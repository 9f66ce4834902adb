// A stage that is switched off, once its tail has died, is not computed at all: its state stays
// as it was. Where a skipped stage still has a tail to give (the delay), leaving it out while it
// is silent changes no sample.
#include "engine/FenwaEngine.h"
#include "tests/engine2/Signals.h"
#include "tools/levels/PresetLevels.h"
#include "tests/engine2/StageRig.h"
#include "tests/perf/BitExact.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <memory>

using namespace fenwa;
using fenwa::test::sameBits;

namespace
{
bool sameState (const StereoBiquad& a, const StereoBiquad& b)
{
    return std::memcmp (&a.z1, &b.z1, sizeof a.z1) == 0 && std::memcmp (&a.z2, &b.z2, sizeof a.z2) == 0;
}

// The filter states that the amplifier, the cabinet and the input stage show.
std::vector<StereoBiquad> filterStates (const FenwaEngine& e)
{
    std::vector<StereoBiquad> all;
    for (int k = 0; k < Amplifier::numInstances; ++k)
        for (int v = 0; v < 2; ++v)
            for (int i = 0; i < Amplifier::numFilters; ++i)
                all.push_back (e.amplifier.filter (k, v, i));
    for (int i = 0; i < Cabinet::numCabinetFilters; ++i)
        all.push_back (e.cabinet.filter (i));
    for (int i = 0; i < Cabinet::numMicFilters; ++i)
        all.push_back (e.cabinet.micFilter (i));
    return all;
}
} // namespace

TEST (SkippedStages, SwitchedOffSettledStagesAreLeftUntouched)
{
    const juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<FenwaEngine>();
    engine->prepare (48000.0);
    auto params = defaults();
    params[param::chorusEnabled] = 1.0f;
    params[param::delayEnabled] = 1.0f;
    params[param::delayFeedback] = 0.0f;
    params[param::delaySync] = 0.0f;
    params[param::delayTime] = 100.0f;
    params[param::reverbEnabled] = 1.0f;
    params[param::reverbDecay] = 0.2f;
    const auto input = test::noise (48000 * 6, 5, 0.3f);
    std::vector<StereoBiquad> before;
    double chorusPhase = 0.0;
    for (size_t offset = 0; offset + 256 <= input.size(); offset += 256)
    {
        const bool off = offset >= 12000;
        for (const int enable : { param::ampEnabled, param::cabEnabled, param::chorusEnabled, param::modEnabled,
                                  param::delayEnabled, param::reverbEnabled })
            params[(size_t) enable] = off ? 0.0f : 1.0f;
        float l[256], r[256];
        std::copy (input.begin() + (long) offset, input.begin() + (long) offset + 256, l);
        std::copy (l, l + 256, r);
        if (offset == 240128)
        {
            // The switches have long finished their 30 ms glide and the tails have died to exact zeros.
            EXPECT_TRUE (engine->amplifier.skipped());
            EXPECT_TRUE (engine->cabinet.skipped());
            EXPECT_TRUE (engine->chorus.skipped());
            EXPECT_TRUE (engine->delay.resting());
            EXPECT_TRUE (engine->reverb.resting());
            before = filterStates (*engine);
            chorusPhase = engine->chorus.phase();
        }
        engine->process (l, r, 256, params, false);
        if (offset >= 240128)
        {
            const auto after = filterStates (*engine);
            ASSERT_EQ (after.size(), before.size());
            for (size_t i = 0; i < after.size(); ++i)
                ASSERT_TRUE (sameState (after[i], before[i])) << "filter " << i << " moved at " << offset;
            for (int k = 0; k < Amplifier::numInstances; ++k)
                EXPECT_FALSE (engine->amplifier.ranLastChunk (k));
        }
    }
    // The oscillators keep time while their stage is left out.
    EXPECT_NE (engine->chorus.phase(), chorusPhase);
}

TEST (SkippedStages, ARestingDelaySoundsExactlyLikeTheFullComputation)
{
    // On, off until the echoes have died (the delay rests), a longer time while resting that
    // reaches back to old echoes (it wakes), silence in while on, a flush, on again.
    const juce::ScopedNoDenormals noDenormals;
    for (const float feedback : { 0.0f, 60.0f })
    {
        Delay blockwise, perSample;
        blockwise.prepare (48000.0);
        perSample.prepare (48000.0);
        test::StageRig rig;
        rig.values[param::delaySync] = 0.0f;
        rig.values[param::delayFeedback] = feedback;
        rig.values[param::delayMix] = 40.0f;
        const auto left = test::noise (48000 * 8, 3, 0.4f), right = test::noise (48000 * 8, 4, 0.4f);
        bool rested = false;
        for (size_t offset = 0; offset + 256 <= left.size(); offset += 256)
        {
            const double s = (double) offset / 48000.0;
            const bool on = s < 0.5 || (s > 4.0 && s < 5.0) || s > 7.0;
            rig.values[param::delayEnabled] = on ? 1.0f : 0.0f;
            rig.values[param::delayTime] = s < 2.5 ? 120.0f : 900.0f;
            const bool silentIn = s > 4.5 && s < 5.0;
            if (s >= 6.0 && s < 6.0 + 256.0 / 48000.0)
            {
                blockwise.flush();
                perSample.flush();
            }
            const auto p = rig.chunk (256);
            blockwise.setup (p);
            perSample.setup (p);
            float inL[256], inR[256];
            for (size_t i = 0; i < 256; ++i)
            {
                inL[i] = silentIn ? 0.0f : left[offset + i];
                inR[i] = silentIn ? 0.0f : right[offset + i];
            }
            ASSERT_TRUE (test::chunkMatchesSamples (
                blockwise, perSample, inL, inR, p,
                [] (Delay& delay, float& l, float& r, float t, const ChunkParameters& q) { delay.process (l, r, t, q); }, offset))
                << "feedback " << feedback;
            rested = rested || blockwise.resting();
        }
        EXPECT_TRUE (rested) << "feedback " << feedback;
    }
}

TEST (SkippedStages, RestingOnSilenceChangesNoSample)
{
    // Silence from the start (every stage rests at once), the phrase, a pause, the phrase again:
    // the engine that rests gives the samples of the one that computes everything.
    const juce::ScopedNoDenormals noDenormals;
    const auto phrase = fenwa::levels::guitarPhrase();
    struct Case { bool tails; int oversampling; };
    for (const auto c : { Case { true, 1 }, Case { false, 0 } })
    {
        auto resting = std::make_unique<FenwaEngine>(), full = std::make_unique<FenwaEngine>();
        full->restOnSilence = false;
        resting->prepare (48000.0);
        full->prepare (48000.0);
        auto params = defaults();
        params[param::chorusEnabled] = 1.0f;
        params[param::modTremDepth] = 50.0f;
        params[param::delayEnabled] = c.tails ? 1.0f : 0.0f;
        params[param::reverbEnabled] = c.tails ? 1.0f : 0.0f;
        params[param::modShimmer] = c.tails ? 50.0f : 0.0f;
        params[param::outputDither] = 1.0f;
        params[param::engineOversampling] = (float) c.oversampling;

        const int second = 48000;
        std::vector<float> input ((size_t) (5 * second), 0.0f);
        std::copy (phrase.begin(), phrase.begin() + second / 2, input.begin() + second / 2);
        std::copy (phrase.begin(), phrase.begin() + second / 2, input.begin() + 4 * second);
        bool ampRested = false, cabinetRested = false, chorusRested = false;
        for (size_t offset = 0; offset < input.size(); offset += 128)
        {
            float l1[128], r1[128], l2[128], r2[128];
            for (size_t i = 0; i < 128; ++i)
                l1[i] = r1[i] = l2[i] = r2[i] = input[offset + i];
            resting->process (l1, r1, 128, params, false);
            full->process (l2, r2, 128, params, false);
            for (size_t i = 0; i < 128; ++i)
                ASSERT_TRUE (sameBits (l1[i], l2[i]) && sameBits (r1[i], r2[i]))
                    << "tails " << c.tails << ", at sample " << offset + i << ": " << l1[i] << " vs " << l2[i];
            ampRested = ampRested || resting->amplifier.restingOnSilence (c.oversampling);
            cabinetRested = cabinetRested || resting->cabinet.resting();
            chorusRested = chorusRested || resting->chorus.resting();
        }
        EXPECT_TRUE (ampRested);
        EXPECT_TRUE (cabinetRested);
        EXPECT_TRUE (chorusRested);
    }
}
