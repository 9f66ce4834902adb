#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Ring.h"

namespace fenwa
{
// Cabinet with two microphones and a room of early reflections.
class Cabinet
{
public:
    void prepare (double sampleRate);
    void reset();

    // Once per chunk, before the sample loop: filter designs and per-chunk constants.
    void setup (const ChunkParameters& p);

    float process (int channel, float x, float t, const ChunkParameters& p);

private:
    double sampleRate = 48000.0;
};
} // namespace fenwa
