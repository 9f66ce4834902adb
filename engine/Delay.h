#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Ring.h"

namespace fenwa
{
// Tempo-syncable ping-pong delay with filters and ducking in the feedback loop.
class Delay
{
public:
    void prepare (double sampleRate);
    void reset();

    // Empties the memories (at full bypass), without allocating.
    void flush();

    // Once per chunk, before the sample loop: filter designs and per-chunk constants.
    void setup (const ChunkParameters& p);

    void process (float& left, float& right, float t, const ChunkParameters& p);

private:
    double sampleRate = 48000.0;
};
} // namespace fenwa
