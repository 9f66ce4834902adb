/*
 * Tests estimatePitch directly on windows of PitchTracker::historySize samples at 44.1 and 48 kHz,
 * with no tracker thread involved. Each test builds a signal with the pitchtest helpers, reads one
 * estimate and checks its frequency and confidence. Sine tones must read within 0.02 Hz, and
 * plucked notes within a cent for as long as they ring. A reading of 0 for both frequency and
 * confidence means no pitch, and it is expected outside 40 to 1400 Hz, under the energy gate, for
 * noise, for too short an input and for non-finite samples.
 */
#include "tests/TestSupport.h"
#include "tests/pitch/PitchSignals.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fenwa;
using namespace fenwa::pitchtest;

namespace
{
// Each call sees exactly as many samples as the tracker keeps in its history.
constexpr int window = PitchTracker::historySize;
const double analysisRates[] = { 44100.0, 48000.0 };

// From the low E of a drop tuning on a bass up to the 24th fret of a guitar's high E string.
const double toneTable[] = { 41.2, 55.0, 73.42, 82.41, 110.0, 146.83, 196.0, 246.94,
                             329.63, 440.0, 659.26, 880.0, 1046.5, 1174.66, 1318.51 };
} // namespace

TEST (EstimatePitch, PureTonesReadWithinTwoHundredthsOfAHertz)
{
    for (const double rate : analysisRates)
        for (const double hz : toneTable)
            for (const double phase : { 0.0, 1.1, 2.6, 4.0 })
            {
                // Several starting phases show that the reading does not depend on where in the
                // cycle the window begins.
                const auto tone = sine (hz, rate, window, 0.1f, phase);
                const auto estimate = estimatePitch (tone.data(), window, rate);
                EXPECT_NEAR (estimate.frequency, hz, 0.02) << hz << " Hz at " << rate << ", phase " << phase;
                EXPECT_GT (estimate.confidence, 0.85);
                EXPECT_LE (estimate.confidence, 1.0);
            }
}

TEST (EstimatePitch, PluckedStringsReadWithinOneCentWhileTheyRing)
{
    for (const double rate : analysisRates)
        for (const double hz : toneTable)
        {
            // The note rings for 1.5 s, and windows slide through it in 50 ms hops; at 48000 that
            // is 72000 samples and a hop of 2400.
            const int ringing = (int) (1.5 * rate);
            const auto note = pluck (hz, rate, ringing);
            const int hop = (int) (0.05 * rate); // one tracker pass
            double worst = 0.0;
            // The first window ends at sample `window`, so it starts at the attack, and the last
            // one still fits inside the note.
            for (int end = window; end <= ringing; end += hop)
            {
                const auto estimate = estimatePitch (note.data() + end - window, window, rate);
                ASSERT_GT (estimate.frequency, 0.0) << hz << " Hz at " << rate << ", window ending at " << end;
                // Only the worst error over all windows is kept. For example, 82.91 Hz read for
                // 82.41 Hz is 1200 * log2(1.00607), about 10.5 cents.
                worst = std::max (worst, std::abs (cents (estimate.frequency, hz)));
            }
            EXPECT_LT (worst, 1.0) << hz << " Hz at " << rate;
        }
}

TEST (EstimatePitch, TonesOutsideFortyTo1400HertzReadNoPitch)
{
    for (const double rate : analysisRates)
        for (const double hz : { 30.0, 35.0, 1420.0, 1500.0 })
        {
            const auto tone = sine (hz, rate, window, 0.3f);
            const auto estimate = estimatePitch (tone.data(), window, rate);
            EXPECT_EQ (estimate.frequency, 0.0) << hz << " Hz at " << rate;
            EXPECT_EQ (estimate.confidence, 0.0);
        }
}

TEST (EstimatePitch, EnergyGateSitsAtAMeanSquareOfOneMillionth)
{
    // The noise below the gate has an rms of 0.0009, a mean square of 0.81e-6. The loud noise has
    // plenty of energy but no period, so it must still read nothing.
    struct Case { const char* name; std::vector<float> signal; bool pitched; };
    const Case cases[] = {
        { "silence", std::vector<float> ((size_t) window, 0.0f), false },
        { "noise below the gate", whiteNoise (window, 0.0009f), false },
        { "tone just below the gate", sine (220.0, 48000.0, window, 0.00139f), false }, // mean square 0.97e-6
        { "tone just above the gate", sine (220.0, 48000.0, window, 0.00145f), true },  // mean square 1.05e-6
        { "loud white noise", whiteNoise (window, 0.3f), false },
    };

    for (const auto& c : cases)
    {
        const auto estimate = estimatePitch (c.signal.data(), window, 48000.0);
        if (c.pitched)
            EXPECT_NEAR (estimate.frequency, 220.0, 0.02) << c.name;
        else
        {
            EXPECT_EQ (estimate.frequency, 0.0) << c.name;
            EXPECT_EQ (estimate.confidence, 0.0) << c.name;
        }
    }
}

TEST (EstimatePitch, ShortInputsNarrowTheLagRange)
{
    const auto tone440 = sine (440.0, 48000.0, 256);
    // One sample short of 256 gives no pitch at all. At 256, 440 Hz has a period of about 109
    // samples, inside the allowed lags.
    EXPECT_EQ (estimatePitch (tone440.data(), 255, 48000.0).frequency, 0.0);
    EXPECT_NEAR (estimatePitch (tone440.data(), 256, 48000.0).frequency, 440.0, 0.1);

    // 256 samples allow lags up to 127, so nothing below 48000 / 127 = 378 Hz is found.
    const auto tone330 = sine (330.0, 48000.0, 256);
    EXPECT_EQ (estimatePitch (tone330.data(), 256, 48000.0).frequency, 0.0);
}

TEST (EstimatePitch, NonFiniteSamplesReadNoPitch)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto tone = sine (110.0, 48000.0, window);
        // A single bad sample anywhere in the window is enough to refuse a reading.
        tone[100] = bad;
        const auto estimate = estimatePitch (tone.data(), window, 48000.0);
        EXPECT_EQ (estimate.frequency, 0.0);
        EXPECT_EQ (estimate.confidence, 0.0);
    }
}

TEST (EstimatePitch, AllocatesNothing)
{
#ifdef FENWA_TEST_SANITIZED
    GTEST_SKIP() << "allocations are not counted in sanitized builds";
#else
    const auto tone = sine (196.0, 48000.0, window);
    // The tone is built before the counter exists, so only estimatePitch runs while it counts.
    test::AllocationCounter counter;
    const auto estimate = estimatePitch (tone.data(), window, 48000.0);
    EXPECT_EQ (counter.count(), 0u);
    // This confirms that the call did the full analysis instead of returning early.
    EXPECT_GT (estimate.frequency, 0.0);
#endif
}
