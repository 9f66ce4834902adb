#pragma once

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
        attack = (float) std::exp (-1.0 / (0.005 * sampleRate));
        release = (float) std::exp (-1.0 / (0.15 * sampleRate));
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

private:
    static constexpr float onset = 0.015848932f; // -36 dBFS
    static constexpr float full = 0.25118864f;   // -12 dBFS
    float fullGain = 1.0f;
};
} // namespace fenwa
