#pragma once

#include "core/Parameters.h"
#include "engine/ChunkParameters.h"

#include <algorithm>
#include <cstddef>

namespace fenwa::test
{
// Drives a single engine stage without the engine: holds a parameter snapshot and hands out
// ChunkParameters for a chunk that starts and ends at those values (no ramp within the chunk).
struct StageRig
{
    ParameterSnapshot values = defaults();
    float current[parameterCount] {};
    float gains[parameterCount] {};
    double sampleRate = 48000.0;

    ChunkParameters chunk (int n, float bypass = 0.0f)
    {
        std::copy (values.begin(), values.end(), current);
        for (int i = 0; i < parameterCount; ++i)
            gains[i] = decibelsToGain (current[i]);
        return ChunkParameters::steady (current, gains, values, n, sampleRate, bypass);
    }

    // Runs `total` samples through a stage in 512-sample chunks as the engine does: the stage's
    // setup once per chunk, then perSample (p, index, t) for every sample.
    template <typename Stage, typename PerSample>
    void run (Stage& stage, std::size_t total, PerSample&& perSample)
    {
        for (std::size_t offset = 0; offset < total; offset += 512)
        {
            const int n = (int) std::min<std::size_t> (512, total - offset);
            const auto p = chunk (n);
            stage.setup (p);
            for (int i = 0; i < n; ++i)
                perSample (p, offset + (std::size_t) i, (float) (i + 1) / (float) n);
        }
    }
};

// Drives a stage with parameters that glide: each chunk ramps from the values the chunk before
// ended on to the present `target`, as the engine's smoothing hands them on.
struct RampRig
{
    ParameterSnapshot target = defaults();
    float last[parameterCount] {}, current[parameterCount] {};
    float lastGain[parameterCount] {}, currentGain[parameterCount] {};
    double sampleRate = 48000.0;

    RampRig() { hold(); }

    // The next chunk starts at the target as it is now, without a ramp to it.
    void hold()
    {
        std::copy (target.begin(), target.end(), current);
        for (int i = 0; i < parameterCount; ++i)
            currentGain[i] = decibelsToGain (current[i]);
    }

    ChunkParameters next (int n)
    {
        std::copy (current, current + parameterCount, last);
        std::copy (currentGain, currentGain + parameterCount, lastGain);
        hold();
        auto p = ChunkParameters::steady (last, lastGain, target, n, sampleRate);
        p.current = current;
        p.currentGain = currentGain;
        return p;
    }
};
} // namespace fenwa::test
