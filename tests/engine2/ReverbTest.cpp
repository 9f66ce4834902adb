/*
 * Tests the reverb's network of Reverb::lineCount delay lines. It checks loop lengths, line gains
 * and damping, and measures decay times in octave bands from impulse responses. It also covers
 * predelay, zero mix, shimmer and recovery from huge input. impulseResponse drives a fresh Reverb
 * with a unit impulse in both channels, calling process and then advance for each sample.
 * octaveDecayTime filters the response to one octave, integrates its energy backward and fits a
 * line to find the time to fall 60 dB. wetReverb sets a fully wet reverb with no predelay, ducking
 * or shimmer and wide filters.
 */
#include "engine/Reverb.h"
#include "tests/engine2/Signals.h"
#include "tests/engine2/StageRig.h"

#include <gtest/gtest.h>

using namespace fenwa;
using namespace fenwa::test;

namespace
{
void wetReverb (ParameterSnapshot& v)
{
    v[param::reverbEnabled] = 1.0f;
    v[param::reverbMix] = 100.0f;
    v[param::reverbPredelay] = 0.0f;
    v[param::reverbLowcut] = 20.0f;
    v[param::reverbHighcut] = 18000.0f;
    v[param::reverbDuck] = 0.0f;
    v[param::modShimmer] = 0.0f;
}

// Left output of the reverb stage for an impulse into both channels.
std::vector<float> impulseResponse (StageRig& rig, size_t length)
{
    Reverb reverb;
    reverb.prepare (rig.sampleRate);
    std::vector<float> left (length, 0.0f), right (length, 0.0f);
    left[0] = right[0] = 1.0f;
    // Each sample is processed first and advance is called second, the same order used by the
    // zero-mix test.
    rig.run (reverb, length, [&] (const ChunkParameters& p, size_t i, float t) {
        reverb.process (left[i], right[i], t, p);
        reverb.advance();
    });
    return left;
}

// Decay time from the slope of the Schroeder energy decay curve between -5 and -25 dB of the
// response filtered to one octave (centre / sqrt 2 to centre x sqrt 2).
double octaveDecayTime (const std::vector<float>& response, double sampleRate, double centre = 1000.0)
{
    Biquad band[4];
    band[0].set (Biquad::HighPass, sampleRate, centre / std::sqrt (2.0), butterworthQ, 0.0);
    band[1].copyCoefficients (band[0]);
    band[2].set (Biquad::LowPass, sampleRate, centre * std::sqrt (2.0), butterworthQ, 0.0);
    band[3].copyCoefficients (band[2]);
    std::vector<double> energy (response.size());
    for (size_t i = 0; i < response.size(); ++i)
    {
        float y = response[i];
        for (auto& f : band)
            y = f.processSample (y);
        energy[i] = (double) y * y;
    }
    // Summing the energy from the end backward gives, at each index, the energy still to come,
    // which is the Schroeder decay curve. energy[0] is the total.
    for (size_t i = energy.size() - 1; i-- > 0;)
        energy[i] += energy[i + 1];

    double sx = 0, sy = 0, sxx = 0, sxy = 0, count = 0;
    for (size_t i = 0; i < energy.size(); ++i)
    {
        // Only the −5 to −25 dB stretch is fitted. This skips the onset and the noisy end of the
        // curve.
        const double db = 10.0 * std::log10 (energy[i] / energy[0]);
        if (db > -5.0 || db < -25.0)
            continue;
        const double x = (double) i / sampleRate;
        sx += x; sy += db; sxx += x * x; sxy += x * db; ++count;
    }
    // This is the least-squares slope in dB per second. For example, a slope of −20 dB/s gives a
    // 60 dB decay time of 3 s.
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}
} // namespace

TEST (Reverb, NetworkLengthsGainsAndDamping)
{
    Reverb reverb;
    reverb.prepare (48000);
    StageRig rig;
    rig.values[param::reverbType] = 1.0f; // Plate
    rig.values[param::reverbSize] = 50.0f;
    rig.values[param::reverbDecay] = 2.4f;
    rig.values[param::reverbHighcut] = 7000.0f;
    reverb.setup (rig.chunk (512));
    // Plate at size 50 gives these eight loop lengths at 48 kHz.
    const int expected[] = { 1211, 1513, 1677, 1783, 2167, 2419, 2763, 3015 };
    for (int j = 0; j < Reverb::lineCount; ++j)
        EXPECT_EQ (reverb.loopLength (j), expected[j]) << j;
    // The values fit gain = 10^(−3 × L / (T × rate)). For L = 1211 and T = 2.4 s, that is
    // 10^(−3633 / 115200) ≈ 0.92996.
    EXPECT_NEAR (reverb.lineGain (0), 0.92996f, 1e-5f);
    EXPECT_NEAR (reverb.dampingCoefficient(), 0.4f, 0.002f);

    rig.values[param::reverbType] = 2.0f; // Hall
    rig.values[param::reverbSize] = 100.0f;
    rig.values[param::reverbDecay] = 12.0f;
    reverb.setup (rig.chunk (512));
    EXPECT_EQ (reverb.loopLength (7), 6207);
    for (int j = 0; j < Reverb::lineCount; ++j)
        EXPECT_LT (reverb.lineGain (j), 0.9995f);
}

TEST (Reverb, DecayInTheOneKilohertzOctaveFollowsTheSetting)
{
    struct Case { float type, size, decay; double rate; };
    const Case cases[] = {
        { 0, 30, 0.5f, 48000 }, { 1, 50, 2.4f, 48000 }, { 2, 80, 6.0f, 48000 },
        { 2, 100, 12.0f, 48000 }, { 1, 50, 2.4f, 96000 }, { 0, 0, 1.2f, 44100 },
    };
    for (const auto& c : cases)
    {
        StageRig rig;
        rig.sampleRate = c.rate;
        wetReverb (rig.values);
        rig.values[param::reverbType] = c.type;
        rig.values[param::reverbSize] = c.size;
        rig.values[param::reverbDecay] = c.decay;
        // The response runs 0.7 × decay + 0.3 s, for example 1.98 s for 2.4 s, which is well past
        // the −25 dB point at about 0.42 of the decay time.
        const auto response = impulseResponse (rig, (size_t) ((c.decay * 0.7 + 0.3) * c.rate));
        // The measured 1 kHz octave decay must be within 5 % of the setting for each type, size
        // and rate.
        EXPECT_NEAR (octaveDecayTime (response, c.rate), c.decay, c.decay * 0.05)
            << "type " << c.type << ", size " << c.size << ", " << c.rate << " Hz";
    }
}

TEST (Reverb, HighCutShortensTheDecayOfTheHighs)
{
    // The high cut works as damping inside the loop: the 4 kHz octave dies much sooner than the
    // 1 kHz one, and the lower the cut, the sooner.
    auto decayAt = [] (float highCut, double centre) {
        StageRig rig;
        wetReverb (rig.values);
        rig.values[param::reverbDecay] = 3.0f;
        rig.values[param::reverbHighcut] = highCut;
        return octaveDecayTime (impulseResponse (rig, 48000 * 3), 48000.0, centre);
    };
    // A 3 kHz cut must at least halve the 4 kHz octave decay compared with an 18 kHz cut, and must
    // also leave it under half of the 1 kHz octave decay with the same cut.
    const double open = decayAt (18000.0f, 4000.0), damped = decayAt (3000.0f, 4000.0);
    EXPECT_LT (damped, 0.5 * open);
    EXPECT_LT (damped, 0.5 * decayAt (3000.0f, 1000.0));
}

TEST (Reverb, PredelayShiftsTheResponseExactly)
{
    StageRig rig;
    wetReverb (rig.values);
    const auto direct = impulseResponse (rig, 30000);
    // The direct response must be non-zero at sample 2000, so the shifted comparison below
    // compares real signal.
    EXPECT_NE (direct[2000], 0.0f);
    for (const float ms : { 50.0f, 137.0f, 200.0f })
    {
        rig.values[param::reverbPredelay] = ms;
        const auto delayed = impulseResponse (rig, 30000);
        // At 48 kHz a millisecond is 48 samples, so 137 ms shifts the response by 6576 samples.
        // The shift must be exact, with only zeros before it.
        const auto shift = (size_t) (ms * 48);
        for (size_t i = 0; i < shift; ++i)
            ASSERT_EQ (delayed[i], 0.0f) << ms << " ms, sample " << i;
        for (size_t i = shift; i < delayed.size(); ++i)
            ASSERT_EQ (delayed[i], direct[i - shift]) << ms << " ms, sample " << i;
    }
}

// At 0 % mix the input must come through bit for bit, even with shimmer at full.
TEST (Reverb, MixZeroPassesTheInputUnchanged)
{
    Reverb reverb;
    reverb.prepare (48000);
    StageRig rig;
    wetReverb (rig.values);
    rig.values[param::reverbMix] = 0.0f;
    rig.values[param::modShimmer] = 100.0f;
    auto left = noise (20000, 1, 0.5f), right = noise (20000, 2, 0.5f);
    const auto inL = left, inR = right;
    rig.run (reverb, left.size(), [&] (const ChunkParameters& p, size_t i, float t) {
        reverb.process (left[i], right[i], t, p);
        reverb.advance();
    });
    EXPECT_EQ (left, inL);
    EXPECT_EQ (right, inR);
}

TEST (Reverb, ShimmerAddsTheOctaveOnlyWhileTheReverbIsOn)
{
    struct Case { float reverbOn, shimmer, modOn; bool octaveHeard; };
    // The octave must appear only when the reverb is on and shimmer is above zero. The state of
    // modEnabled makes no difference.
    const Case cases[] = { { 1, 100, 0, true }, { 1, 100, 1, true }, { 1, 0, 1, false }, { 0, 100, 1, false } };
    for (const auto& c : cases)
    {
        EngineRun run;
        wetReverb (run.params);
        run.params[param::reverbMix] = 50.0f;
        run.params[param::reverbEnabled] = c.reverbOn;
        run.params[param::modShimmer] = c.shimmer;
        run.params[param::modEnabled] = c.modOn;
        const auto out = run.processMono (sine (48000 * 3, 440.0, 48000.0, 0.1f));
        // The shifted voice restarts every 80 ms, which spreads it into lines 12.5 Hz apart
        // around 880 Hz: short 50 ms windows catch them, still far enough from 440 Hz.
        auto level = [&] (double frequency) {
            double power = 0.0;
            // Twenty 50 ms windows between seconds 2 and 3 are measured. Their powers are averaged
            // and the square root of the mean is taken.
            for (size_t start = 96000; start < 144000; start += 2400)
                power += std::pow (toneAmplitude (out, start, start + 2400, frequency, 48000.0), 2.0) / 20.0;
            return std::sqrt (power);
        };
        const double fundamental = level (440.0), octave = level (880.0);
        EXPECT_GT (fundamental, 0.02);
        if (c.octaveHeard)
            EXPECT_GT (octave / fundamental, 0.01) << "reverb " << c.reverbOn << ", shimmer " << c.shimmer;
        else
            EXPECT_LT (octave / fundamental, 1e-4) << "reverb " << c.reverbOn << ", shimmer " << c.shimmer;
    }
}

// However loud the input, the reverb falls 20 dB below the limiter's ceiling within its decay
// time: a burst of huge input leaves no more in the network than a loud signal does.
TEST (Reverb, RecoversFromAnyInputWithinItsDecayTime)
{
    // Each case sets the amp, blend and reverb type, size and decay. The input is boosted by 24 dB
    // of trim before the huge noise burst.
    struct Case { const char* name; float ampEnabled, ampBlend, decay, type, size; };
    const Case cases[] = {
        { "amp off, plate 2.4 s", 0, 100, 2.4f, 1, 50 },
        { "amp blended, hall 12 s", 1, 50, 12.0f, 2, 100 },
        { "amp off, room 0.5 s", 0, 100, 0.5f, 0, 30 },
    };
    for (const auto& c : cases)
    {
        EngineRun run;
        run.params = defaults();
        run.params[param::inputTrim] = 24.0f;
        run.params[param::ampEnabled] = c.ampEnabled;
        run.params[param::ampBlend] = c.ampBlend;
        run.params[param::reverbEnabled] = 1.0f;
        run.params[param::reverbMix] = 50.0f;
        run.params[param::reverbDecay] = c.decay;
        run.params[param::reverbType] = c.type;
        run.params[param::reverbSize] = c.size;
        // Noise at an amplitude of 1e30 is far beyond any real signal level.
        run.processMono (noise (24000, 5, 1.0e30f)); // half a second

        // The tail is the decay time plus 0.1 s of silence, which is enough room to see when the
        // output drops below the threshold.
        const auto tail = run.processMono (std::vector<float> ((size_t) (c.decay * 48000.0f) + 4800, 0.0f));
        // 0.1 of the ceiling is 20 dB below it. loudUntil ends up one past the last sample above
        // that level, or 0 if none is.
        const float ceiling = decibelsToGain (run.params[param::outputCeiling]);
        size_t loudUntil = 0;
        for (size_t i = 0; i < tail.size(); ++i)
            if (std::fabs (tail[i]) > 0.1f * ceiling)
                loudUntil = i + 1;
        EXPECT_LT ((double) loudUntil, c.decay * 48000.0) << c.name;
    }
}
