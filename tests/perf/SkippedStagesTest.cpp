// A stage that is switched off, once its tail has died, is not computed at all: its state stays
// as it was. Where a skipped stage still has a tail to give (the delay), leaving it out while it
// is silent changes no sample.
#include "engine/FenwaEngine.h"
#include "tests/engine2/Signals.h"
#include "tests/engine2/StageRig.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <memory>

using namespace fenwa;

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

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
            float l1[256], r1[256];
            for (size_t i = 0; i < 256; ++i)
            {
                l1[i] = silentIn ? 0.0f : left[offset + i];
                r1[i] = silentIn ? 0.0f : right[offset + i];
            }
            blockwise.process (l1, r1, p);
            rested = rested || blockwise.resting();
            for (int i = 0; i < 256; ++i)
            {
                float l2 = silentIn ? 0.0f : left[offset + (size_t) i], r2 = silentIn ? 0.0f : right[offset + (size_t) i];
                perSample.process (l2, r2, (float) (i + 1) / 256.0f, p);
                ASSERT_TRUE (sameBits (l1[i], l2) && sameBits (r1[i], r2))
                    << "feedback " << feedback << " at sample " << offset + (size_t) i << ": " << l1[i] << " vs " << l2;
            }
        }
        EXPECT_TRUE (rested) << "feedback " << feedback;
    }
}
