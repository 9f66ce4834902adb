#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Oscillators.h"
#include "engine/Resting.h"
#include "engine/Ring.h"
#include "engine/RingTap.h"
#include "engine/StereoBiquad.h"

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

    // The chunk of both channels in place, the oscillator advancing after each sample. Switched
    // off (or at zero mix) for the whole chunk, the chorus passes the signal as it is and only its
    // oscillator moves on; it starts again from silence.
    void process (float* left, float* right, const ChunkParameters& p) noexcept;

    // Whether the last chunk left the chorus out, or silence passed it without computing.
    bool skipped() const noexcept { return idle; }
    bool resting() const noexcept { return rest.active; }

    double phase() const noexcept { return oscillator.phase; }

private:
    double sampleRate = 48000.0;
    Ring line[2];
    StereoBiquad lowCut, highCut;
    SineOscillator oscillator;
    double depthSeconds = 0.0;
    bool idle = false;
    Resting rest;  // the lines and filters hold only zeros: silence passes as it is
    Double2 delay[chunkCapacity] {};  // both channels' read delays in samples over the chunk
    float wet[2][chunkCapacity] {};

    // Empties the lines and filters and leaves the resting and idle states: a fresh start,
    // the oscillator aside.
    void clearMemories() noexcept;

    // The most samples that can be read before they are written: no read of the chunk reaches
    // back less than this many samples further. Below 1 the chunk runs sample by sample.
    int readAheadRun() const noexcept;

    // Both channels' wet reads at the delays (in samples) after `writes` more writes, as
    // process() reads them right after its write.
    Double2 readPair (Double2 delays, int writes) const noexcept;
};
} // namespace fenwa
