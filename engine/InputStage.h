#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"

namespace fenwa
{
// Input conditioning (sanitising, mono sum, trim with phase, pickup-impedance filters, low cut)
// followed by the noise gate.
class InputStage
{
public:
    void prepare (double sampleRate);
    void reset();

    // Fills rawIn with the sanitised input and gated with the conditioned, gated signal.
    // Returns the chunk's input peak.
    float process (const float* left, const float* right, const ChunkParameters& p,
                   float (&rawIn)[2][512], float (&gated)[2][512]);

    float gateGainDb() const noexcept { return gateGainDbValue; }

private:
    double sampleRate = 48000.0;
    float gateGainDbValue = 0.0f;
};
} // namespace fenwa
