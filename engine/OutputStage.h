#pragma once

#include "engine/ChunkParameters.h"

#include <cmath>
#include <cstdint>
#include <limits>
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

    // roundf (halves away from zero) without the library call, exact for every float.
    static float roundHalfAway (float v) noexcept;
    // roundHalfAway (v) * lsb in place, four at a time, zero as +0 (lsb a power of two): the
    // dither's last step.
    static void quantise (float* values, int n, float lsb) noexcept;
    float gain() const noexcept { return limiterGain; }
    // Whether the last chunk was silence passed through without the per-sample work.
    bool resting() const noexcept { return rested; }
    float ceiling() const noexcept { return ceilingGain; }

private:
    // The chunk (or, from the per-sample call, one sample at the given t) through every pass.
    template <typename TimeOf>
    void run (float* left, float* right, const float* dryLeft, const float* dryRight, int n, TimeOf timeOf,
              const ChunkParameters& p) noexcept;
    void slidingMaximum (int n) noexcept;
    void trackGain (int n) noexcept;
    float releaseStep (float gain, float target) const noexcept
    {
        return target < gain ? target : release * gain + (1.0f - release) * target;
    }
    void finish (float* left, float* right, const float* fromLeft, const float* fromRight, int n, bool limit) noexcept;
    void keepHistory (int n) noexcept;
    bool silentWithin() const noexcept;

    // The last of a decaying tail can fall below the normal range when the caller runs without
    // flush-to-zero; it leaves as silence.
    static float leaveNormalRange (float y) noexcept { return std::fabs (y) < std::numeric_limits<float>::min() ? 0.0f : y; }
    static float dither (float y, std::uint32_t& seed, float lsb) noexcept;

    double sampleRate = 48000.0;
    int lookahead = 48;
    // The look-ahead lines and the peaks of the window, laid out flat: the last `lookahead`
    // values of the previous chunks, then this chunk's. A sample leaves the line (and its peak
    // the window) lookahead samples after it came in.
    std::vector<float> delayed[2];
    std::vector<float> peaks;
    std::vector<float> windowPeak;  // per sample of the chunk, the largest peak in its window
    std::vector<float> gains;       // per sample of the chunk, the limiter's gain
    bool gainHeld = false;          // the chunk's gain stays limiterGain throughout
    bool rested = false;
    int zeroRun = 0;                // newest samples written into the lines that were zero, capped
    float limiterGain = 1.0f;
    std::uint32_t ditherSeed[2] { 1234567u, 7654321u };

    float ceilingGain = 1.0f, release = 0.0f, width = 1.0f, lsb = 0.0f;
    bool sumToMono = false, invert = false, limiterOn = true, ditherOn = false;
};
} // namespace fenwa
