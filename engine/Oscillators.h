#pragma once

#include <cmath>

namespace fenwa
{
// Note lengths in quarter notes of the twelve tempo divisions shared by the tremolo and the
// delay: 1/32, 1/16T, 1/16, 1/8T, 1/16D, 1/8, 1/4T, 1/8D, 1/4, 1/4D, 1/2, 1/1.
inline double divisionBeats (int division) noexcept
{
    static constexpr double beats[] = { 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.375, 0.5, 2.0 / 3.0, 0.75, 1.0, 1.5, 2.0, 4.0 };
    return beats[division < 0 ? 0 : (division > 11 ? 11 : division)];
}

constexpr double twoPi = 6.283185307179586476925;

// Phase in radians kept within 0 .. 2 pi after an advance.
inline double wrapPhase (double phase) noexcept
{
    return phase >= twoPi ? std::fmod (phase, twoPi) : phase;
}

// A free-running sine oscillator. The phase advances by `increment` radians per sample; its
// sine and cosine are computed exactly at the start of each chunk and then turned by the
// increment per sample, which costs two multiplications instead of a sin call.
struct SineOscillator
{
    double phase = 0.0;
    double increment = 0.0;
    double sine = 0.0, cosine = 1.0;

    void reset() noexcept { phase = 0.0; sine = 0.0; cosine = 1.0; }

    // Once per chunk: the chunk's increment, and sine and cosine of the current phase.
    void start (double newIncrement) noexcept
    {
        increment = newIncrement;
        sine = std::sin (phase);
        cosine = std::cos (phase);
        stepSine = std::sin (increment);
        stepCosine = std::cos (increment);
    }

    // Moves the phase on by n samples, as n advances would (used while the stage is skipped;
    // the sine and cosine are worked out anew at the next start).
    void skip (int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            phase = wrapPhase (phase + increment);
    }

    void advance() noexcept
    {
        phase = wrapPhase (phase + increment);
        const double s = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = s;
    }

private:
    double stepSine = 0.0, stepCosine = 1.0;
};
} // namespace fenwa
