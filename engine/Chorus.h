#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Oscillators.h"
#include "engine/Ring.h"
#include "engine/RingTap.h"

namespace fenwa
{
// Chorus: one sine-modulated fractional delay tap per channel (12 ms plus or minus up to 6 ms,
// the right channel a quarter period ahead), its wet signal high- and low-cut, mixed with the dry.
class Chorus
{
public:
    void prepare (double sampleRate);
    void reset();

    // Advances the oscillator by one sample, after the sample has been processed. It runs
    // whether the chorus is on or not.
    void advance() noexcept;

    // Once per chunk, before the sample loop: filter designs and per-chunk constants.
    void setup (const ChunkParameters& p);

    float process (int channel, float x, float t, const ChunkParameters& p) noexcept;

    double phase() const noexcept { return oscillator.phase; }

private:
    double sampleRate = 48000.0;
    Ring line[2];
    Biquad lowCut[2], highCut[2];
    SineOscillator oscillator;
    double depthSeconds = 0.0;
};
} // namespace fenwa
