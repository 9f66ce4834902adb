#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Ring.h"

namespace fenwa
{
// Output mix with the aligned raw input, width, level, mono and routing, polarity,
// the look-ahead sample-peak limiter and TPDF dither.
class OutputStage
{
public:
    void prepare (double sampleRate, int lookahead);
    void reset();

    // Once per chunk, before the sample loop.
    void setup (const ChunkParameters& p);

    // dryLeft/dryRight: the raw input delayed by maxLatency, aligned with left/right.
    // The result is delayed by the look-ahead.
    void process (float& left, float& right, float dryLeft, float dryRight, float t, const ChunkParameters& p);

    float limiterReductionDb() const noexcept;

private:
    double sampleRate = 48000.0;
    int lookahead = 48;
    Ring limiterDelay[2];
    float limiterGain = 1.0f;
};
} // namespace fenwa
