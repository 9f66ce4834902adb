#pragma once

#include "engine/ChunkParameters.h"
#include "engine/Ring.h"
#include "engine/RingTap.h"

#include <cstdint>
#include <vector>

namespace fenwa
{
// Output mix with the aligned raw input, width (or mono / dual-mono sum), level and polarity,
// a stereo-linked look-ahead sample-peak limiter with an exact sliding maximum and a hard
// ceiling, and optional TPDF dither to 16 or 24 bits. The look-ahead delay is always in the
// path, so the latency does not depend on the limiter switch.
class OutputStage
{
public:
    // Allocates the look-ahead lines and the peak window.
    void prepare (double sampleRate, int lookahead);
    void reset();

    // Once per chunk, before the sample loop.
    void setup (const ChunkParameters& p);

    // dryLeft/dryRight: the raw input delayed by maxLatency, aligned with left/right.
    // The result is delayed by the look-ahead.
    void process (float& left, float& right, float dryLeft, float dryRight, float t, const ChunkParameters& p) noexcept;

    // The chunk in place.
    void process (float* left, float* right, const float* dryLeft, const float* dryRight, const ChunkParameters& p) noexcept;

    float limiterReductionDb() const noexcept;
    float gain() const noexcept { return limiterGain; }
    float ceiling() const noexcept { return ceilingGain; }

private:
    struct Peak
    {
        std::uint64_t index;
        float level;
    };

    float slidingMaximum (float peak) noexcept;
    static float dither (float y, std::uint32_t& seed, float lsb) noexcept;

    double sampleRate = 48000.0;
    int lookahead = 48;
    Ring limiterDelay[2];
    RingTap lookaheadTap;
    std::vector<Peak> peakWindow;
    std::size_t peakHead = 0, peakCount = 0;
    std::uint64_t sampleCounter = 0;
    float limiterGain = 1.0f;
    std::uint32_t ditherSeed[2] { 1234567u, 7654321u };

    float ceilingGain = 1.0f, release = 0.0f, width = 1.0f, lsb = 0.0f;
    bool sumToMono = false, invert = false, limiterOn = true, ditherOn = false;
};
} // namespace fenwa
