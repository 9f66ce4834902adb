#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Ring.h"

namespace fenwa
{
// Reverb: predelay, all-pass diffusers and an eight-line feedback delay network, with shimmer.
class Reverb
{
public:
    void prepare (double sampleRate);
    void reset();

    // Empties the memories (at full bypass), without allocating.
    void flush();

    // Advances the oscillators by one sample, after the sample has been processed.
    void advance();

    // Once per chunk, before the sample loop: filter designs and per-chunk constants.
    void setup (const ChunkParameters& p);

    void process (float& left, float& right, float t, const ChunkParameters& p);

private:
    double sampleRate = 48000.0;
};
} // namespace fenwa
