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

// What the conditioning of a chunk reads and writes.
struct Conditioning
{
    const float* left;
    const float* right;
    float (&rawIn)[2][chunkCapacity];
    float (&conditioned)[2][chunkCapacity];
    int n;
    bool mono, invert, instrument;
    float trimLast, trimNew;
};

// Sanitising, mono sum, trim and the filters, one sample at a time through the whole cascade
// with every state in registers. Both impedance filters run in either mode so that switching
// modes finds current states. Returns the input peak.
FENWA_KERNEL_BODY float conditionBody (const Conditioning& c, StereoBiquad* filters) noexcept
{
    StereoBiquad lowPass = filters[InputStage::impedanceLowPass], peakFilter = filters[InputStage::impedancePeak],
                 highPass = filters[InputStage::lowCut];
    float peak = 0.0f;
    for (int i = 0; i < c.n; ++i)
    {
        const float t = (float) (i + 1) / (float) c.n;
        float l = sanitise (c.left[i]), r = sanitise (c.right[i]);
        peak = std::max (peak, std::max (std::fabs (l), std::fabs (r)));
        c.rawIn[0][i] = l;
        c.rawIn[1][i] = r;

        if (c.mono)
            l = r = (l + r) * 0.5f;

        float g = c.trimLast + (c.trimNew - c.trimLast) * t;
        if (c.invert)
            g = -g;
        const Double2 x = pairOf (l * g, r * g);
        const Double2 shaped = processInKernel (peakFilter, processInKernel (lowPass, x));
        const Double2 y = processInKernel (highPass, c.instrument ? shaped : x);
        c.conditioned[0][i] = (float) y[0];
        c.conditioned[1][i] = (float) y[1];
    }
    filters[InputStage::impedanceLowPass] = lowPass;
    filters[InputStage::impedancePeak] = peakFilter;
    filters[InputStage::lowCut] = highPass;
    return peak;
}

FENWA_WIDE float conditionWide (const Conditioning& c, StereoBiquad* filters) noexcept { return conditionBody (c, filters); }

float conditionBaseline (const Conditioning& c, StereoBiquad* filters) noexcept { return conditionBody (c, filters); }

float condition (const Conditioning& c, StereoBiquad* filters) noexcept
{
    return wide::available() ? conditionWide (c, filters) : conditionBaseline (c, filters);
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
    // The designs follow only these values and the rate: while they hold still, the filters keep
    // the coefficients they have.
    const float impedance = p.value (param::inputImpedance), lowCutHz = p.value (param::inputLowcut);
    if (! designed.changes (sampleRate, { impedance, lowCutHz }))
        return;

    // A passive pickup into a lower load impedance loses treble and its resonance flattens.
    filters[impedanceLowPass].set (Biquad::LowPass, sampleRate, 18000.0f * std::sqrt (impedance), butterworthQ, 0.0);
    const float peakDb = std::clamp (2.0f * std::log2 (impedance), -6.0f, 2.0f);
    filters[impedancePeak].set (Biquad::Peak, sampleRate, 2800.0, peakQ, peakDb);
    filters[lowCut].set (Biquad::HighPass, sampleRate, lowCutHz, butterworthQ, 0.0);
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
    if (p.mayRest && envelope == 0.0f && hold == 0 && ! open && filters[impedanceLowPass].settledAtZero()
        && filters[impedancePeak].settledAtZero() && filters[lowCut].settledAtZero() && allZero (left, right, n))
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

    const float peak = condition ({ left, right, rawIn, gated, n, mono, invert, instrument, trimLast, trimNew }, filters);

    boundGate (threshold, openLevel);
    const bool gateHeard = ! p.zeroThroughout (param::gateEnabled);
    float gains[chunkCapacity];
    for (int i = 0; i < n; ++i)
    {
        const float yl = gated[0][i], yr = gated[1][i];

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

        if (gateHeard)
            gains[i] = gainFor (gainDb);
    }

    // Switched off for the whole chunk, the gate's gain would multiply by exactly 1.
    if (gateHeard)
    {
        const float enabledLast = p.last[param::gateEnabled], enabledNew = p.current[param::gateEnabled];
        for (int i = 0; i < n; ++i)
        {
            const float k = 1.0f + (gains[i] - 1.0f) * (enabledLast + (enabledNew - enabledLast) * ((float) (i + 1) / (float) n));
            gated[0][i] *= k;
            gated[1][i] *= k;
        }
    }
    return peak;
}
} // namespace fenwa
