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

    double sampleRate = 48000.0;
    StereoBiquad filters[numFilters];

    // Gate: level envelope (linear), gain in dB (0 or below), remaining hold in samples.
    float envelope = 0.0f;
    float gainDb = 0.0f;
    int hold = 0;
    bool open = false;
};
} // namespace fenwa
