#pragma once

#include "engine/ChunkParameters.h"
#include "engine/StereoBiquad.h"

namespace fenwa
{
// Input conditioning (sanitising, mono sum, trim with phase, pickup-impedance filters, low cut)
// followed by the noise gate.
class InputStage
{
public:
    enum FilterIndex { impedanceLowPass = 0, impedancePeak, lowCut, numFilters };

    void prepare (double sampleRate);
    void reset();

    // Fills rawIn with the sanitised input and gated with the conditioned, gated signal.
    // Returns the chunk's input peak.
    float process (const float* left, const float* right, const ChunkParameters& p,
                   float (&rawIn)[2][chunkCapacity], float (&gated)[2][chunkCapacity]);

    float gateGainDb() const noexcept { return gainDb; }
    bool gateIsOpen() const noexcept { return open; }
    int gateHoldRemaining() const noexcept { return hold; }
    float gateEnvelope() const noexcept { return envelope; }

    // The designs of the last chunk (both channels share them).
    const StereoBiquad& filter (int index) const noexcept { return filters[index]; }

private:
    void design (const ChunkParameters& p);

    // Where the envelope's level in dB, 20 log10 (max (envelope, 1e-9)), certainly lies against
    // the gate's thresholds, as envelope bounds: between the bounds of a pair the decision needs
    // the logarithm itself.
    struct GateBounds
    {
        float threshold = 0.0f;
        float thresholdLow = 0.0f, thresholdHigh = -1.0f, openLow = 0.0f, openHigh = -1.0f, fullRangeBelow = 0.0f;
        bool valid = false;
    };
    void boundGate (float threshold, float openLevel);

    // Last gate gain in dB and its linear gain, which stays for long stretches (open or closed).
    float gainFor (float dB) noexcept;

    GateBounds bounds;
    float cachedGainDb = 0.0f, cachedGain = 1.0f;
    DesignedFor<2> designed;  // impedance and low cut

    double sampleRate = 48000.0;
    StereoBiquad filters[numFilters];

    // Gate: level envelope (linear), gain in dB (0 or below), remaining hold in samples.
    float envelope = 0.0f;
    float gainDb = 0.0f;
    int hold = 0;
    bool open = false;
};
} // namespace fenwa
