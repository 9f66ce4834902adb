#pragma once

#include "core/Parameters.h"
#include "engine/ChunkParameters.h"

#include <algorithm>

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
        ChunkParameters p;
        p.last = current;
        p.current = current;
        p.target = &values;
        p.lastGain = gains;
        p.currentGain = gains;
        p.numSamples = n;
        p.sampleRate = sampleRate;
        p.bypass = bypass;
        return p;
    }
};
} // namespace fenwa::test
