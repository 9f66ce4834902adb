#pragma once

#include "core/Parameters.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace fenwa
{
// The most samples the engine processes at once (FenwaEngine::maxChunk); every chunk-sized
// buffer of the engine and the processor is this long.
constexpr int chunkCapacity = 512;

// What every stage reads about the chunk being processed: the smoothed parameters before and
// after this chunk's smoothing step, the raw target snapshot, and the bypass amount.
struct ChunkParameters
{
    const float* last = nullptr;              // smoothed values at the start of the chunk
    const float* current = nullptr;           // smoothed values after this chunk's step
    const ParameterSnapshot* target = nullptr;  // unsmoothed snapshot
    const float* lastGain = nullptr;          // 10^(0.05 dB) of `last` for the ramped decibel parameters
    const float* currentGain = nullptr;       // likewise of `current`
    int numSamples = 0;
    double sampleRate = 48000.0;
    float bypass = 0.0f;                      // B: 1 at full bypass; delay and reverb feed scale by 1 - B
    bool mayRest = true;                      // stages may skip work while silence stays silence

    // A chunk whose parameters hold still (no ramp): what stage tests and benchmarks drive.
    static ChunkParameters steady (const float* values, const float* gains, const ParameterSnapshot& target,
                                   int numSamples, double sampleRate, float bypass = 0.0f) noexcept
    {
        ChunkParameters p;
        p.last = p.current = values;
        p.lastGain = p.currentGain = gains;
        p.target = &target;
        p.numSamples = numSamples;
        p.sampleRate = sampleRate;
        p.bypass = bypass;
        return p;
    }

    // Parameters ramped within the chunk, t = (i + 1) / n.
    float ramp (int index, float t) const noexcept { return last[index] + (current[index] - last[index]) * t; }
    float rampGain (int index, float t) const noexcept { return lastGain[index] + (currentGain[index] - lastGain[index]) * t; }

    // A ramped parameter that is exactly 0 over the whole chunk: a switch or mix that leaves its
    // stage out, so that the stage can be skipped.
    bool zeroThroughout (int index) const noexcept { return last[index] == 0.0f && current[index] == 0.0f; }

    // Smoothed value after this chunk's step, constant over the chunk.
    float value (int index) const noexcept { return current[index]; }

    // Raw snapshot value, for switches and choices read unsmoothed.
    float raw (int index) const noexcept { return (*target)[(size_t) index]; }
    bool rawSwitch (int index) const noexcept { return raw (index) > 0.5f; }
    int rawChoice (int index) const noexcept { return (int) raw (index); }
};

inline float decibelsToGain (float dB) noexcept { return std::pow (10.0f, 0.05f * dB); }

// The parameter values (and the rate) a stage's filters were last designed for: a design that
// follows only these is redone only when one of them changes.
template <std::size_t count>
struct DesignedFor
{
    float values[count] {};
    double rate = 0.0;  // 0 before the first design

    // Whether the filters need designing for these values at this rate; if so, they count as
    // designed for them from now on.
    bool changes (double sampleRate, const float (&next)[count]) noexcept
    {
        if (rate == sampleRate && std::memcmp (next, values, sizeof values) == 0)
            return false;
        rate = sampleRate;
        std::memcpy (values, next, sizeof values);
        return true;
    }
};

// Coefficient of a one-pole smoother with a time constant of `seconds` at `sampleRate`
// (computed in double, used in single precision).
inline float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}
} // namespace fenwa
