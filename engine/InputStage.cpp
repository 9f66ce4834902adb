#include "engine/InputStage.h"

#include <algorithm>
#include <cmath>

namespace fenwa
{
namespace
{
// One-pole coefficient for a time constant of `seconds`, rounded to float as it is used.
float onePole (double seconds, double sampleRate) { return (float) std::exp (-1.0 / (seconds * sampleRate)); }

// Far above any real signal, yet low enough that no gain, filter or oversampler in the chain can
// overflow on it: a burst of huge input must not leave infinities in the engine's states.
constexpr float inputBound = 64.0f;

float sanitise (float x) noexcept { return std::isfinite (x) ? std::clamp (x, -inputBound, inputBound) : 0.0f; }
} // namespace

void InputStage::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void InputStage::reset()
{
    for (auto& f : filters)
        f.clear();
    envelope = 0.0f;
    gainDb = 0.0f;
    hold = 0;
    open = false;
}

void InputStage::design (const ChunkParameters& p)
{
    // A passive pickup into a lower load impedance loses treble and its resonance flattens.
    const float impedance = p.value (param::inputImpedance);
    filters[impedanceLowPass].set (Biquad::LowPass, sampleRate, 18000.0f * std::sqrt (impedance), butterworthQ, 0.0);
    const float peakDb = std::clamp (2.0f * std::log2 (impedance), -6.0f, 2.0f);
    filters[impedancePeak].set (Biquad::Peak, sampleRate, 2800.0, peakQ, peakDb);
    filters[lowCut].set (Biquad::HighPass, sampleRate, p.value (param::inputLowcut), butterworthQ, 0.0);
}

float InputStage::process (const float* left, const float* right, const ChunkParameters& p,
                           float (&rawIn)[2][512], float (&gated)[2][512])
{
    design (p);

    const int n = p.numSamples;
    const bool mono = p.rawSwitch (param::inputMono);
    const bool invert = p.rawSwitch (param::inputPhase);
    const bool instrument = p.raw (param::inputMode) < 0.5f;
    const float trimLast = p.lastGain[param::inputTrim], trimNew = p.currentGain[param::inputTrim];

    // Gate: the detector rises in 0.1 ms and falls in 10 ms; the gain moves at attack and release.
    const float threshold = p.value (param::gateThreshold);
    const float openLevel = threshold + 3.0f;
    const float detectUp = onePole (0.0001, sampleRate), detectDown = onePole (0.01, sampleRate);
    const float attack = onePole (p.value (param::gateAttack) * 0.001, sampleRate);
    const float release = onePole (p.value (param::gateRelease) * 0.001, sampleRate);
    const int holdSamples = (int) (sampleRate * 0.001 * p.value (param::gateHold));
    const float range = p.value (param::gateRange);

    auto& lowPass = filters[impedanceLowPass];
    auto& peakFilter = filters[impedancePeak];
    auto& highPass = filters[lowCut];

    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float t = (float) (i + 1) / (float) n;
        float l = sanitise (left[i]), r = sanitise (right[i]);
        peak = std::max (peak, std::max (std::fabs (l), std::fabs (r)));
        rawIn[0][i] = l;
        rawIn[1][i] = r;

        if (mono)
            l = r = (l + r) * 0.5f;

        float g = trimLast + (trimNew - trimLast) * t;
        if (invert)
            g = -g;
        const Double2 x = pairOf (l * g, r * g);

        // Both impedance filters run in either mode so that switching modes finds current states.
        const Double2 shaped = peakFilter.process (lowPass.process (x));
        const Double2 y = highPass.process (instrument ? shaped : x);
        const float yl = (float) y[0], yr = (float) y[1];

        const float level = std::max (std::fabs (yl), std::fabs (yr));
        const float e = level > envelope ? detectUp : detectDown;
        envelope = envelope * e + level * (1.0f - e);
        const float levelDb = 20.0f * std::log10 (std::max (envelope, 1.0e-9f));

        // Above the open level the gate opens and the hold reloads; in the 3 dB band below it
        // nothing changes (hysteresis); below the threshold the hold runs out, then it closes.
        float targetDb = 0.0f;
        if (levelDb > openLevel)
        {
            open = true;
            hold = holdSamples;
        }
        else if (levelDb < threshold)
        {
            if (hold > 0)
                --hold;
            else
            {
                open = false;
                targetDb = -range * std::min (1.0f, (threshold - levelDb) / 6.0f);
            }
        }

        const float e2 = targetDb > gainDb ? attack : release;
        gainDb = gainDb * e2 + targetDb * (1.0f - e2);

        const float gain = gainDb == 0.0f ? 1.0f : decibelsToGain (gainDb);
        const float k = 1.0f + (gain - 1.0f) * p.ramp (param::gateEnabled, t);
        gated[0][i] = yl * k;
        gated[1][i] = yr * k;
    }
    return peak;
}
} // namespace fenwa
