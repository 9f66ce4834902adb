/*
 * Checks that the delay and the reverb keep sounding after being switched off, but lose everything
 * they hold once the engine runs a full global bypass. Each table case sets its effect's controls,
 * enables it by snapshot index and feeds a half-level noise burst through an EngineRun. Each test
 * then changes the snapshot between blocks of silence and measures the RMS of the output, since
 * every process call reads the current snapshot.
 */
#include "tests/engine2/Signals.h"

#include <gtest/gtest.h>

using namespace fenwa;
using namespace fenwa::test;

namespace
{
// One effect under test: a label for failure messages, the snapshot index of its enable switch and
// a function that sets its controls for a long tail.
struct TailCase
{
    const char* name;
    int enableIndex;
    void (*configure) (ParameterSnapshot&);
};

void longEcho (ParameterSnapshot& v)
{
    v[param::delayMix] = 50.0f;
    v[param::delayFeedback] = 85.0f;
    v[param::delaySync] = 0.0f;
    v[param::delayTime] = 300.0f;
}

void plateReverb (ParameterSnapshot& v)
{
    v[param::reverbMix] = 50.0f;
    v[param::reverbDecay] = 4.0f;
    v[param::modShimmer] = 50.0f;
}

const TailCase tailCases[] = { { "delay", param::delayEnabled, longEcho }, { "reverb", param::reverbEnabled, plateReverb } };
} // namespace

TEST (EffectTails, ContinueAfterSwitchingOffAndVanishAfterAFullBypass)
{
    for (const auto& c : tailCases)
    {
        EngineRun run;
        c.configure (run.params);
        run.params[(size_t) c.enableIndex] = 1.0f;
        auto burst = noise (24000, 3, 0.5f);
        run.processMono (burst);

        // Switched off: nothing new enters, the tail keeps sounding.
        run.params[(size_t) c.enableIndex] = 0.0f;
        const auto afterOff = run.processMono (std::vector<float> (48000, 0.0f));
        // Only the last quarter second at 48 kHz is measured, so the tail must still be above 1e-3
        // RMS well after switch-off.
        EXPECT_GT (rms (afterOff, 36000, 48000), 1e-3) << c.name;

        // A full bypass empties the memories: after it, silence in gives silence out.
        run.params[param::globalBypass] = 1.0f;
        run.processMono (std::vector<float> (48000, 0.0f));
        EXPECT_TRUE (run.engine->bypassFlushed) << c.name;
        run.params[param::globalBypass] = 0.0f;
        const auto afterBypass = run.processMono (std::vector<float> (48000, 0.0f));
        // An exact zero rather than a threshold, so any sample left in a delay or reverb memory
        // fails the check.
        EXPECT_EQ (rms (afterBypass, 0, afterBypass.size()), 0.0) << c.name;
    }
}

TEST (EffectTails, SwitchingOnAgainDoesNotBringTheFlushedTailBack)
{
    for (const auto& c : tailCases)
    {
        EngineRun run;
        c.configure (run.params);
        run.params[(size_t) c.enableIndex] = 1.0f;
        // Here the bypass follows the burst directly, without switching the effect off first.
        run.processMono (noise (24000, 4, 0.5f));
        run.params[param::globalBypass] = 1.0f;
        run.processMono (std::vector<float> (48000, 0.0f));
        run.params[param::globalBypass] = 0.0f;
        const auto out = run.processMono (std::vector<float> (48000, 0.0f));
        EXPECT_EQ (rms (out, 0, out.size()), 0.0) << c.name;
    }
}
