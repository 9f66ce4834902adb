/*
 * Checks the amplifier stage: latency alignment of its four oversampling instances, click-free
 * factor switching, which instances run, exact silence, aliasing, tone-stack ranges and the
 * dry/wet mixing rules. Most tests drive it through AmpHarness and then read its filters, weights
 * and run flags. The latency test takes each instance's own filter phase out before comparing. The
 * switching test compares against a run that never switched. The aliasing test measures inharmonic
 * energy with a windowed FFT. The mixing test calls process and mix directly with chosen dry
 * values.
 */
#include "tests/engine1/AmpHarness.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using namespace fenwa;
using namespace fenwa::test;

namespace
{
constexpr double rate = 48000.0;

double degrees (double radians) { return radians * 180.0 / pi; }

// Largest absolute second difference |x[i] - 2x[i-1] + x[i-2]| over [max(from, 2), to). A click
// shows up as a jump in this value. The lower bound of 2 keeps i - 2 in range.
double largestSecondDifference (const std::vector<float>& x, size_t from, size_t to)
{
    double m = 0.0;
    for (size_t i = std::max<size_t> (from, 2); i < to; ++i)
        m = std::max (m, (double) std::fabs (x[i] - 2.0f * x[i - 1] + x[i - 2]));
    return m;
}

// Share of the energy (dB) that lies away from the harmonics of `binsPerCycle` in a windowed spectrum.
double inharmonicShareDb (const std::vector<float>& x, size_t start, int order, int fundamentalBin)
{
    // size is 2^order, so order 14 reads 16384 samples from x starting at start, and the caller
    // must supply that many. The buffer holds 2 * size floats because the frequency-only transform
    // needs them.
    const int size = 1 << order;
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const double w = 2.0 * pi * i / size;  // Blackman-Harris: sidelobes below -92 dB
        const double window = 0.35875 - 0.48829 * std::cos (w) + 0.14128 * std::cos (2 * w) - 0.01168 * std::cos (3 * w);
        data[(size_t) i] = (float) (x[start + (size_t) i] * window);
    }
    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());
    double harmonic = 0.0, other = 0.0;
    for (int bin = 0; bin <= size / 2; ++bin)
    {
        // Rounds bin to the nearest multiple of fundamentalBin. With 1300, bin 1900 gives (1900 +
        // 650) / 1300 = 1, so 1300; bin 2000 gives 2, so 2600. Bins within 8 of a harmonic, DC
        // included, count as harmonic.
        const int nearest = (bin + fundamentalBin / 2) / fundamentalBin * fundamentalBin;
        const double e = (double) data[(size_t) bin] * data[(size_t) bin];
        (std::abs (bin - nearest) <= 8 ? harmonic : other) += e;
    }
    return 10.0 * std::log10 (other / (harmonic + other));
}
} // namespace

TEST (Amplifier, AllFactorsArriveWithTheSameLatency)
{
    // A low-level tone keeps the shaper nearly linear. What differs between the instances is only
    // the phase of the filters each designs at its own rate; with that taken out, the four
    // outputs agree to a few thousandths of a degree (one sample off would be 7.5 degrees at 1 kHz).
    for (double frequency : { 200.0, 500.0, 1000.0 })
    {
        // With 48000 samples at 48 kHz, the tone lasts one second.
        const auto tone = sine (48000, frequency, 0.001, rate);
        double phase[4] {}, filterPhase[4] {};
        for (int k = 0; k < 4; ++k)
        {
            AmpHarness harness;
            const auto out = harness.run (tone, ampOnly (k));
            // The phase is measured over the second half only, so the start-up transient is left
            // out.
            phase[k] = measureTone (out, 24000, 24000, frequency, rate).phase;
            // Adds up the phase of each clean-voicing filter except the drive low-pass, evaluated
            // at the instance's internal rate rate * 2^k (for example 384 kHz for k = 3).
            for (int index = 0; index < Amplifier::numFilters; ++index)
                if (index != Amplifier::driveLowPass)
                    filterPhase[k] += responsePhase (harness.amp->filter (k, Amplifier::clean, index), rate * (1 << k), frequency);
        }
        for (int k = 0; k < 3; ++k)
        {
            // The 8x instance (k = 3) is the reference. Raw phases must agree within 3 degrees,
            // and within 0.1 degree once each instance's filter phase is subtracted.
            EXPECT_LT (std::fabs (degrees (phase[k] - phase[3])), 3.0) << frequency << " Hz, factor " << (1 << k);
            EXPECT_LT (std::fabs (degrees ((phase[k] - filterPhase[k]) - (phase[3] - filterPhase[3]))), 0.1)
                << frequency << " Hz, factor " << (1 << k);
        }
    }
}

TEST (Amplifier, SwitchingTheFactorCrossfadesWithoutAClick)
{
    const auto tone = sine (96000, 440.0, 0.01, rate);
    // 48128 is 94 × 512, so the second run's chunks fall on the same sample grid as the reference
    // run over the whole tone.
    const std::vector<float> first (tone.begin(), tone.begin() + 48128), second (tone.begin() + 48128, tone.end());

    AmpHarness switched, reference;
    auto out = switched.run (first, ampOnly (1));
    // This is the same harness, so startAt is not repeated and the amplifier crossfades from 2x to
    // 8x.
    const auto later = switched.run (second, ampOnly (3));
    out.insert (out.end(), later.begin(), later.end());
    const auto steady = reference.run (tone, ampOnly (1));

    const size_t switchAt = first.size();
    // The baseline covers 9600 samples (0.2 s) of steady tone. The window after the switch covers
    // the 4800-sample crossfade plus one chunk.
    const double before = largestSecondDifference (out, switchAt - 9600, switchAt);
    const double during = largestSecondDifference (out, switchAt, switchAt + 4800 + 512);
    // The crossfade may raise curvature by at most 10 % over the steady tone.
    EXPECT_LT (during, 1.1 * before);

    const double amplitude = measureTone (steady, 24000, 24000, 440.0, rate).amplitude;
    double deviation = 0.0;
    // The output must track a 2x run that never switched to within 1 % of the tone's amplitude.
    // This needs all instances to have the same latency.
    for (size_t i = switchAt; i < out.size(); ++i)
        deviation = std::max (deviation, (double) std::fabs (out[i] - steady[i]));
    EXPECT_LT (deviation, 0.01 * amplitude);
}

TEST (Amplifier, OnlyWeightedOrSelectedInstancesRun)
{
    AmpHarness harness;
    const std::vector<float> one (1, 0.1f);
    // A single sample starts the amplifier at 2x with full weight and leaves the other instances
    // idle.
    harness.run (one, ampOnly (1));
    EXPECT_EQ (harness.amp->weight (1), 1.0f);
    for (int k : { 0, 2, 3 })
        EXPECT_FALSE (harness.amp->ranLastChunk (k)) << k;

    // 2x to 8x: both run while the weights cross over exactly 0.1 s, then only 8x.
    int samples = 0;
    // Each one-sample run steps the weights once, so the loop counts samples until 8x reaches full
    // weight. The 10000 cap stops a crossfade that never finishes.
    while (harness.amp->weight (3) < 1.0f && samples < 10000)
    {
        harness.run (one, ampOnly (3));
        ++samples;
        EXPECT_TRUE (harness.amp->ranLastChunk (1) && harness.amp->ranLastChunk (3));
        EXPECT_NEAR (harness.amp->weight (1) + harness.amp->weight (3), 1.0f, 1e-6f);
    }
    // 0.1 s at 48 kHz is 4800 samples, with one sample of slack.
    EXPECT_NEAR (samples, (int) (0.1 * rate), 1);
    // One chunk after the crossfade, only the 8x instance still runs.
    harness.run (one, ampOnly (3));
    EXPECT_FALSE (harness.amp->ranLastChunk (1));
    EXPECT_TRUE (harness.amp->ranLastChunk (3));
    for (int k : { 0, 2 })
        EXPECT_FALSE (harness.amp->ranLastChunk (k)) << k;
}

TEST (Amplifier, SilenceGivesExactSilence)
{
    for (int k = 0; k < 4; ++k)
        for (float channel : { 0.0f, 0.5f, 1.0f })
        {
            auto params = ampOnly (k, channel);
            // Heavy drive at every factor and voicing must still give exactly zero, not just a
            // tiny value.
            params[param::ampGain] = 10.0f;
            AmpHarness harness;
            std::vector<float> right;
            const auto left = harness.run (std::vector<float> (4096, 0.0f), std::vector<float> (4096, 0.0f), params, &right);
            for (size_t i = 0; i < left.size(); ++i)
                ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f) << "factor " << (1 << k) << " channel " << channel << " at " << i;
        }
}

TEST (Amplifier, EightTimesOversamplingAliasesFarLessThanNone)
{
    // Heavy drive on a 3.8 kHz sine: harmonics above 24 kHz fold back between the true ones.
    constexpr int order = 14;
    // The tone sits exactly on a bin: 1300 × 48000 / 16384 ≈ 3808.6 Hz. True harmonics then land
    // on bins 2600, 3900 and so on, inside their ±8-bin bands.
    constexpr int fundamentalBin = 1300;
    const double frequency = fundamentalBin * rate / (1 << order);
    const auto tone = sine (48000, frequency, 0.5, rate);
    double share[4] {};
    for (int k : { 0, 3 })
    {
        auto params = ampOnly (k, 1.0f);
        params[param::ampGain] = 10.0f;
        AmpHarness harness;
        // Analysis starts at 24000, and 24000 + 16384 = 40384 fits inside the 48000 samples.
        share[k] = inharmonicShareDb (harness.run (tone, params), 24000, order, fundamentalBin);
    }
    std::printf ("inharmonic share: 1x %.1f dB, 8x %.1f dB\n", share[0], share[3]);
    // 8x must put at least 20 dB less of its energy away from the harmonics than 1x does.
    EXPECT_LT (share[3], share[0] - 20.0);
}

TEST (Amplifier, ToneStackRanges)
{
    struct Case { int knobParam, filterIndex; double probeHz, dbPerStep, tolerance; };
    const std::vector<Case> cases {
        { param::ampBass, Amplifier::bass, 20.0, 2.4, 0.8 },
        { param::ampMiddle, Amplifier::middle, 750.0, 2.4, 0.01 },
        { param::ampTreble, Amplifier::treble, 16000.0, 2.4, 0.8 },
        { param::ampPresence, Amplifier::presence, 18000.0, 1.6, 0.8 },
    };
    for (int k : { 0, 3 })
        for (const auto& c : cases)
            for (float knob : { 0.0f, 5.0f, 10.0f })
            {
                auto params = ampOnly (k);
                params[(size_t) c.knobParam] = knob;
                AmpHarness harness;
                // Sixteen silent samples are enough to set the filters from the parameters; only
                // their responses are checked.
                harness.run (std::vector<float> (16, 0.0f), params);
                // Instance k's filters run at 2^k times the host rate, so responses must be
                // evaluated there.
                const double fs = rate * (1 << k);
                for (int voicing : { Amplifier::clean, Amplifier::drive })
                {
                    const auto& f = harness.amp->filter (k, voicing, c.filterIndex);
                    // The knob is centred on 5. For example, knob 0 with 2.4 dB per step expects
                    // -12 dB, and presence at 10 with 1.6 dB per step expects +8 dB.
                    const double expected = (knob - 5.0) * c.dbPerStep;  // +-12 dB, presence +-8 dB
                    // At knob 5 the expected value is 0 dB with a 1e-9 tolerance, so the filter
                    // must be exactly flat. Middle has the tightest tolerance away from centre.
                    EXPECT_NEAR (responseDb (f, fs, c.probeHz), expected, knob == 5.0f ? 1e-9 : c.tolerance)
                        << "factor " << (1 << k) << " knob " << knob << " filter " << c.filterIndex;
                    if (knob == 5.0f)
                    {
                        // A centred knob must also leave 3 kHz at exactly 0 dB.
                        EXPECT_NEAR (responseDb (f, fs, 3000.0), 0.0, 1e-9);
                    }
                }
            }
}

TEST (Amplifier, BlendLevelAndEnableAgainstTheAlignedDry)
{
    auto params = ampOnly (1);
    struct Case { float enabled, blend, levelDb; double expectedGain; };
    const std::vector<Case> cases {
        { 0.0f, 100.0f, -6.0f, 1.0 },               // switched off: the dry signal, untouched by the level
        { 1.0f, 0.0f, -6.0f, std::pow (10.0, -0.3) }, // no blend: the dry signal times the level
    };
    for (const auto& c : cases)
    {
        params[param::ampEnabled] = c.enabled;
        params[param::ampBlend] = c.blend;
        params[param::ampLevel] = c.levelDb;
        SteadyChunk chunk (params, rate);
        Amplifier amp;
        amp.prepare (rate);
        amp.startAt (1);
        float gated[2][512] {};
        // A unit impulse feeds the amplifier, but both cases expect output built from dry alone,
        // so any wet leak would fail the check.
        gated[0][0] = 1.0f;
        const auto p = chunk.get (64);
        amp.process (gated, p);
        for (int i = 0; i < 64; ++i)
        {
            amp.stepWeights (p);
            // dry cycles through -0.5, -0.25, 0, 0.25 and 0.5 for i % 5 = 0 to 4.
            const float dry = 0.25f * (float) (i % 5) - 0.5f;
            // -6 dB is 10^(-0.3) ≈ 0.501. With the stage disabled the gain stays 1, because the
            // level is not applied.
            EXPECT_NEAR (amp.mix (0, i, dry, (float) (i + 1) / 64.0f, p), dry * c.expectedGain, 1e-7);
        }
    }
}

TEST (Amplifier, HalfwayChannelMixesBothVoicingsEqually)
{
    const auto tone = sine (9600, 330.0, 0.2, rate);
    // Each channel value gets a fresh harness, so all three start from the same state.
    auto run = [&] (float channel) { AmpHarness h; return h.run (tone, ampOnly (1, channel)); };
    const auto clean = run (0.0f), drive = run (1.0f), half = run (0.5f);
    double difference = 0.0;
    for (size_t i = 0; i < tone.size(); ++i)
        difference = std::max (difference, (double) std::fabs (half[i] - 0.5f * (clean[i] + drive[i])));
    // Channel 0.5 must equal the average of the clean and drive outputs within 1e-6.
    EXPECT_LT (difference, 1e-6);
    double voicingDifference = 0.0;
    for (size_t i = 0; i < tone.size(); ++i)
        voicingDifference = std::max (voicingDifference, (double) std::fabs (drive[i] - clean[i]));
    // The voicings must differ by more than 0.05, or the averaging check would prove nothing.
    EXPECT_GT (voicingDifference, 0.05);
}
