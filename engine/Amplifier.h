#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Ring.h"

namespace fenwa
{
// The amplifier: one instance per oversampling factor (1x, 2x, 4x, 8x), each aligned to the
// common latency maxLatency, crossfaded by weight, and blended with the aligned dry signal.
class Amplifier
{
public:
    void prepare (double sampleRate);
    void reset();

    // Samples by which every instance's output is delayed.
    int maxLatency() const noexcept { return maxLatencySamples; }

    // Puts the whole weight on instance `factorIndex` (0..3): the first chunk after a reset.
    void startAt (int factorIndex);

    // Runs the instances that carry weight (or are selected) over the chunk's gated input.
    void process (const float (&gated)[2][512], const ChunkParameters& p);

    // Per sample, before the channels: moves the instance weights towards the selected factor.
    void stepWeights (const ChunkParameters& p);

    // Per sample and channel: the aligned amplifier output mixed with `dryAligned` (the gate
    // output delayed by maxLatency).
    float mix (int channel, int i, float dryAligned, float t, const ChunkParameters& p);

private:
    double sampleRate = 48000.0;
    int maxLatencySamples = 2;
};
} // namespace fenwa
