#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Ring.h"

namespace fenwa
{
// Chorus: a modulated fractional delay with filtered wet signal.
class Chorus
{
public:
    void prepare (double sampleRate);
    void reset();

    // Advances the oscillators by one sample, after the sample has been processed.
    void advance();

    // Once per chunk, before the sample loop: filter designs and per-chunk constants.
    void setup (const ChunkParameters& p);

    float process (int channel, float x, float t, const ChunkParameters& p);

private:
    double sampleRate = 48000.0;
};
} // namespace fenwa
