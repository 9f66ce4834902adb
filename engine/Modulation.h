#pragma once

#include "engine/ChunkParameters.h"
#include "engine/Oscillators.h"

namespace fenwa
{
// Modulation stage on the stereo pair: tremolo (free or tempo-synced), a slow fixed-rate
// auto-pan ("motion") and stereo width, blended with the dry pair. The oscillators always run.
class Modulation
{
public:
    void prepare (double sampleRate);
    void reset();

    // Advances the oscillators by one sample, after the sample has been processed.
    void advance() noexcept;

    // Once per chunk, before the sample loop: rates, depths and width.
    void setup (const ChunkParameters& p);

    void process (float& left, float& right, float t, const ChunkParameters& p) noexcept;

    // The chunk in place, the oscillators advancing after each sample; switched off (or at zero
    // blend) for the whole chunk only the oscillators move on.
    void process (float* left, float* right, const ChunkParameters& p) noexcept;

    // Tremolo rate of the current chunk in Hz.
    double tremoloRate() const noexcept { return tremoloHz; }

private:
    double sampleRate = 48000.0;
    SineOscillator tremolo, motion;
    double tremoloHz = 0.0;
    float tremDepth = 0.0f, motionDepth = 0.0f, width = 1.0f;

    // The oscillators' sines over the chunk, in single precision as the mix uses them.
    float tremoloSine[chunkCapacity] {}, motionSine[chunkCapacity] {};
};
} // namespace fenwa
