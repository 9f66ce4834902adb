#include "engine/InputStage.h"

#include "engine/Resting.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>

namespace fenwa
{
namespace
{

// Far above any real signal, yet low enough that no gain, filter or oversampler in the chain can
// overflow on it: a burst of huge input must not leave infinities in the engine's states.
constexpr float inputBound = 64.0f;

float sanitise (float x) noexcept { return std::isfinite (x) ? std::clamp (x, -inputBound, inputBound) : 0.0f; }

// Margin, in dB, of the gate's envelope bounds: far more than the rounding of the level in dB.
constexpr double boundMarginDb = 0.01;

float envelopeAtDb (double dB) noexcept { return (float) std::pow (10.0, dB / 20.0); }

// The conditioning filters over the chunk, in place. Both impedance filters run in either mode
// so that switching modes finds current states.
FENWA_KERNEL_BODY void runFiltersBody (StereoBiquad* filters, Double2* conditioned, Double2* shaped, int n, bool instrument) noexcept
{
    auto* const lowPass = &filters[InputStage::impedanceLowPass];
    auto* const peak = &filters[InputStage::impedancePeak];
    auto* const lowCut = &filters[InputStage::lowCut];
    if (instrument)
        processRun ({ lowPass, peak, lowCut }, conditioned, n);
    else
    {
        std::copy (conditioned, conditioned + n, shaped);
        processRun ({ lowPass, peak }, shaped, n);
        processRun ({ lowCut }, conditioned, n);
    }
}

FENWA_WIDE void runFiltersWide (StereoBiquad* filters, Double2* conditioned, Double2* shaped, int n, bool instrument) noexcept
{
    runFiltersBody (filters, conditioned, shaped, n, instrument);
}

void runFiltersBaseline (StereoBiquad* filters, Double2* conditioned, Double2* shaped, int n, bool instrument) noexcept
{
    runFiltersBody (filters, conditioned, shaped, n, instrument);
}

void runFilters (StereoBiquad* filters, Double2* conditioned, Double2* shaped, int n, bool instrument) noexcept
{
    if (wide::available())
        runFiltersWide (filters, conditioned, shaped, n, instrument);
    else
        runFiltersBaseline (filters, conditioned, shaped, n, instrument);
}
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
    cachedGainDb = 0.0f;
    cachedGain = 1.0f;
}

void InputStage::boundGate (float threshold, float openLevel)
{
    // The level in dB strays from the exact 20 log10 of the envelope by far less than the
    // margin, so beyond these bounds its comparisons come out as the exact ones do.
    if (bounds.valid && bounds.threshold == threshold)
        return;
    bounds.threshold = threshold;
    bounds.valid = true;
    bounds.thresholdLow = envelopeAtDb (threshold - boundMarginDb);
    bounds.thresholdHigh = envelopeAtDb (threshold + boundMarginDb);
    bounds.openLow = envelopeAtDb (openLevel - boundMarginDb);
    bounds.openHigh = envelopeAtDb (openLevel + boundMarginDb);
    bounds.fullRangeBelow = envelopeAtDb (threshold - 6.0 - boundMarginDb);
}

float InputStage::gainFor (float dB) noexcept
{
    if (dB != cachedGainDb)
    {
        cachedGainDb = dB;
        cachedGain = dB == 0.0f ? 1.0f : decibelsToGain (dB);
    }
    return cachedGain;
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
                           float (&rawIn)[2][chunkCapacity], float (&gated)[2][chunkCapacity])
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
    const float detectUp = onePoleCoefficient (0.0001, sampleRate), detectDown = onePoleCoefficient (0.01, sampleRate);
    const float attack = onePoleCoefficient (p.value (param::gateAttack) * 0.001, sampleRate);
    const float release = onePoleCoefficient (p.value (param::gateRelease) * 0.001, sampleRate);
    const int holdSamples = (int) (sampleRate * 0.001 * p.value (param::gateHold));
    const float range = p.value (param::gateRange);

    // Silence into settled filters and a gate closed at its resting gain leaves everything as it
    // is: the chunk is silence out, and nothing need be computed.
    if (p.mayRest && allZero (left, right, n) && envelope == 0.0f && hold == 0 && ! open && filters[impedanceLowPass].settledAtZero()
        && filters[impedancePeak].settledAtZero() && filters[lowCut].settledAtZero())
    {
        const float levelDb = 20.0f * std::log10 (1.0e-9f);
        const float targetDb = -range * std::min (1.0f, (threshold - levelDb) / 6.0f);
        const float e2 = targetDb > gainDb ? attack : release;
        if (levelDb < threshold && gainDb * e2 + targetDb * (1.0f - e2) == gainDb)
        {
            for (int ch = 0; ch < 2; ++ch)
                std::fill (gated[ch], gated[ch] + n, 0.0f);
            std::copy (left, left + n, rawIn[0]);
            std::copy (right, right + n, rawIn[1]);
            return 0.0f;
        }
    }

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
        conditioned[i] = pairOf (l * g, r * g);
    }

    runFilters (filters, conditioned, shaped, n, instrument);
    const Double2* const y = conditioned;

    boundGate (threshold, openLevel);
    const bool gateHeard = ! p.zeroThroughout (param::gateEnabled);
    for (int i = 0; i < n; ++i)
    {
        const float yl = (float) y[i][0], yr = (float) y[i][1];

        const float level = std::max (std::fabs (yl), std::fabs (yr));
        const float e = level > envelope ? detectUp : detectDown;
        envelope = envelope * e + level * (1.0f - e);

        // Above the open level the gate opens and the hold reloads; in the 3 dB band below it
        // nothing changes (hysteresis); below the threshold the hold runs out, then it closes.
        // The level in dB is worked out only where the bounds cannot tell.
        const float floored = std::max (envelope, 1.0e-9f);
        const auto levelDb = [floored] { return 20.0f * std::log10 (floored); };
        bool above = floored > bounds.openHigh;
        bool below = floored < bounds.thresholdLow;
        if (! above && ! below && ! (floored > bounds.thresholdHigh && floored < bounds.openLow))
        {
            const float db = levelDb();
            above = db > openLevel;
            below = ! above && db < threshold;
        }

        float targetDb = 0.0f;
        if (above)
        {
            open = true;
            hold = holdSamples;
        }
        else if (below)
        {
            if (hold > 0)
                --hold;
            else
            {
                open = false;
                targetDb = floored < bounds.fullRangeBelow ? -range * 1.0f : -range * std::min (1.0f, (threshold - levelDb()) / 6.0f);
            }
        }

        const float e2 = targetDb > gainDb ? attack : release;
        gainDb = gainDb * e2 + targetDb * (1.0f - e2);

        // Switched off for the whole chunk, the gate's gain multiplies by exactly 1.
        float k = 1.0f;
        if (gateHeard)
            k = 1.0f + (gainFor (gainDb) - 1.0f) * p.ramp (param::gateEnabled, (float) (i + 1) / (float) n);
        gated[0][i] = yl * k;
        gated[1][i] = yr * k;
    }
    return peak;
}
} // namespace fenwa
