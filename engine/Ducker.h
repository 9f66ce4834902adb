#pragma once

#include "engine/ChunkParameters.h"
#include "engine/FloatLanes.h"

#include <cmath>

namespace fenwa
{
// Ducking of a wet signal while the dry signal is loud: a peak envelope (5 ms attack, 150 ms
// release) whose level between -36 and -12 dBFS scales the reduction from 0 to the full depth.
struct Ducker
{
    float env = 0.0f;
    float attack = 0.0f, release = 0.0f;
    float depthDb = 0.0f;

    void setup (double sampleRate, float depth) noexcept
    {
        attack = onePoleCoefficient (0.005, sampleRate);
        release = onePoleCoefficient (0.15, sampleRate);
        depthDb = depth;
        fullGain = std::pow (10.0f, -0.05f * depth);
    }

    // Follows one sample of the key.
    void follow (float keyLeft, float keyRight) noexcept
    {
        const float level = std::fmax (std::fabs (keyLeft), std::fabs (keyRight));
        const float coef = level > env ? attack : release;
        env = coef * env + (1.0f - coef) * level;
    }

    // Follows one sample of the key and returns the wet gain.
    float gain (float keyLeft, float keyRight) noexcept
    {
        follow (keyLeft, keyRight);

        if (depthDb <= 0.0f || env <= onset)
            return 1.0f;
        if (env >= full)
            return fullGain;
        // 20 log10 (env) and 10^(-0.05 dB) through base-2 functions, which are much cheaper.
        const float levelDb = 6.0205999f * std::log2 (env);
        const float reductionDb = depthDb * (levelDb + 36.0f) / 24.0f;
        return std::exp2 (-0.05f * 3.3219281f * reductionDb);
    }

    // Follows n samples of the key and gives their wet gains: what n calls of gain() give
    // within a millionth (-120 dB), four samples at a time without library calls.
    void gains (const float* keyLeft, const float* keyRight, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            follow (keyLeft[i], keyRight[i]);
            out[i] = env;
        }
        inGroupsOfFour (n, [this, out] (int i, int m) { storeGroup (out + i, gainAt (loadGroup (out + i, m)), m); });
    }

private:
    // The wet gain at envelope levels `level`.
    Float4 gainAt (Float4 level) const noexcept
    {
        if (depthDb <= 0.0f)
            return splat4 (1.0f);
        const Float4 outside = level <= onset ? splat4 (1.0f) : splat4 (fullGain);
        const Int4 between = (level > onset) & (level < full);
        if ((between[0] | between[1] | between[2] | between[3]) == 0)
            return outside;
        // The formula of gain(), its base-2 functions inline.
        const Float4 levelDb = 6.0205999f * log2Lanes (level);
        const Float4 reductionDb = depthDb * (levelDb + 36.0f) / 24.0f;
        return between ? exp2Lanes (-0.05f * 3.3219281f * reductionDb) : outside;
    }

    static constexpr float onset = 0.015848932f; // -36 dBFS
    static constexpr float full = 0.25118864f;   // -12 dBFS
    float fullGain = 1.0f;
};
} // namespace fenwa
