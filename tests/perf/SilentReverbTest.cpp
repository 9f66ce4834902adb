// A reverb that skips its network while it is silent must sound exactly like one that runs it.
#include "engine/FenwaEngine.h"
#include "tests/engine2/Signals.h"
#include "tests/engine2/StageRig.h"
#include "tests/perf/BitExact.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

using namespace fenwa;
using fenwa::test::sameBits;

namespace
{
struct ReverbCase
{
    float shimmer, highCut, predelayMs;
};

// Runs a skipping and a fully computing stage side by side over noise in 512-sample chunks;
// `enabledAt (second)` gives the stage's switch, both are flushed once at `flushAt`. Returns
// whether the skipping one rested and later woke up again.
template <typename Stage>
::testing::AssertionResult runSideBySide (Stage& skipping, Stage& full, test::StageRig& rig, int enabledParam,
                                          double seconds, double flushAt, bool (*enabledAt) (double), bool& rested, bool& wokeUp)
{
    const double rate = 48000.0;
    const auto left = test::noise ((int) (seconds * rate), 3, 0.4f), right = test::noise ((int) (seconds * rate), 4, 0.4f);
    rested = wokeUp = false;
    for (size_t offset = 0; offset + 512 <= left.size(); offset += 512)
    {
        const double second = (double) offset / rate;
        rig.values[(size_t) enabledParam] = enabledAt (second) ? 1.0f : 0.0f;
        if (second >= flushAt && second < flushAt + 512.0 / rate)
        {
            skipping.flush();
            full.flush();
        }
        const auto p = rig.chunk (512);
        skipping.setup (p);
        full.setup (p);
        for (int i = 0; i < 512; ++i)
        {
            const float t = (float) (i + 1) / 512.0f;
            float l1 = left[offset + (size_t) i], r1 = right[offset + (size_t) i];
            float l2 = l1, r2 = r1;
            skipping.process (l1, r1, t, p);
            full.process (l2, r2, t, p);
            skipping.advance();
            full.advance();
            if (! sameBits (l1, l2) || ! sameBits (r1, r2))
                return ::testing::AssertionFailure() << "at sample " << offset + (size_t) i << ": " << l1 << " vs " << l2;
        }
        rested = rested || skipping.resting();
        wokeUp = wokeUp || (rested && ! skipping.resting());
        if (full.resting())
            return ::testing::AssertionFailure() << "the full computation rested";
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (SilentReverb, SkippingTheSilentNetworkChangesNoSample)
{
    // On, then off while the input goes on (the tail dies away and the network rests), then on
    // again; a flush in between. Flush-to-zero as in the audio callback, so the tail reaches 0.
    const juce::ScopedNoDenormals noDenormals;
    for (const auto c : { ReverbCase { 0.0f, 6000.0f, 20.0f }, ReverbCase { 40.0f, 800.0f, 150.0f } })
    {
        Reverb skipping, full;
        full.skipWhileSilent = false;
        skipping.prepare (48000.0);
        full.prepare (48000.0);
        test::StageRig rig;
        rig.values[param::reverbDecay] = 0.2f;
        rig.values[param::reverbMix] = 50.0f;
        rig.values[param::modShimmer] = c.shimmer;
        rig.values[param::reverbHighcut] = c.highCut;
        rig.values[param::reverbPredelay] = c.predelayMs;

        bool rested = false, wokeUp = false;
        EXPECT_TRUE (runSideBySide (skipping, full, rig, param::reverbEnabled, 7.0, 6.0,
                                    [] (double s) { return s < 0.5 || (s > 5.0 && s < 5.5) || s > 6.5; }, rested, wokeUp))
            << "shimmer " << c.shimmer;
        EXPECT_TRUE (rested) << "the tail never died away to a resting network";
        EXPECT_TRUE (wokeUp);
    }
}

TEST (SilentReverb, ASwitchedOffReverbRestsFromTheStartInTheEngine)
{
    // As the amplifier chain runs it: the later stages off from the first chunk. The output of
    // the engine with a resting reverb is the one of the full computation, bit for bit, and the
    // reverb that is switched on later starts exactly as the fully computed one does.
    const juce::ScopedNoDenormals noDenormals;
    auto skipping = std::make_unique<FenwaEngine>(), full = std::make_unique<FenwaEngine>();
    full->reverb.skipWhileSilent = false;
    skipping->prepare (48000.0);
    full->prepare (48000.0);
    auto params = defaults();
    params[param::ampEnabled] = 1.0f;
    params[param::cabEnabled] = 1.0f;
    const auto input = test::noise (48000, 9, 0.3f);
    for (size_t offset = 0; offset < input.size(); offset += 480)
    {
        params[param::reverbEnabled] = offset >= 24000 ? 1.0f : 0.0f;
        float l1[480], r1[480], l2[480], r2[480];
        for (size_t i = 0; i < 480; ++i)
            l1[i] = r1[i] = l2[i] = r2[i] = input[offset + i];
        skipping->process (l1, r1, 480, params, false);
        full->process (l2, r2, 480, params, false);
        if (offset == 4800)
        {
            EXPECT_TRUE (skipping->reverb.resting());
        }
        for (size_t i = 0; i < 480; ++i)
            ASSERT_TRUE (sameBits (l1[i], l2[i]) && sameBits (r1[i], r2[i])) << "at sample " << offset + i;
    }
    EXPECT_FALSE (skipping->reverb.resting());
}
