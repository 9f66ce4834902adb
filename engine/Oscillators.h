#pragma once

#include "engine/StereoBiquad.h"

#include <algorithm>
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
// sine and cosine are turned by the increment per sample, which costs two multiplications
// instead of a sin call, and computed exactly every `anchorSpacing` samples counted from the
// reset. The anchors sit at fixed sample positions, so the output does not depend on how the
// audio is cut into chunks.
struct SineOscillator
{
    static constexpr int anchorSpacing = 512;

    double phase = 0.0;
    double increment = 0.0;
    double sine = 0.0, cosine = 1.0;

    void reset() noexcept
    {
        phase = 0.0;
        sine = 0.0;
        cosine = 1.0;
        untilAnchor = anchorSpacing;
    }

    // Once per chunk: the chunk's increment.
    void start (double newIncrement) noexcept
    {
        increment = newIncrement;
        stepSine = std::sin (increment);
        stepCosine = std::cos (increment);
    }

    // n advances, while the stage that reads the oscillator is left out. The values turned
    // before an anchor are replaced there, so up to the last anchor only the phase moves.
    void skip (int n) noexcept
    {
        while (n >= untilAnchor)
        {
            for (int i = 0; i < untilAnchor; ++i)
                phase = wrapPhase (phase + increment);
            n -= untilAnchor;
            untilAnchor = anchorSpacing;
            sine = std::sin (phase);
            cosine = std::cos (phase);
        }
        run (n, [] (int, Double2) {});
    }

    // n advances, calling sink (i, values) before the i-th with values = (sine, cosine): what
    // reading the oscillator and calling advance() n times gives, the pair turned at once.
    template <typename Sink>
    void run (int n, Sink&& sink) noexcept
    {
        // (s, c) turns to (s C + c S, c C - s S), the second written as c C + s (-S).
        Double2 values = pairOf (sine, cosine);
        const Double2 turnSame = splat (stepCosine), turnCross = pairOf (stepSine, -stepSine);
        for (int i = 0; i < n;)
        {
            const int segment = std::min (n - i, untilAnchor);
            for (const int end = i + segment; i < end; ++i)
            {
                sink (i, values);
                phase = wrapPhase (phase + increment);
                values = values * turnSame + __builtin_shufflevector (values, values, 1, 0) * turnCross;
            }
            untilAnchor -= segment;
            if (untilAnchor == 0)
            {
                untilAnchor = anchorSpacing;
                values = pairOf (std::sin (phase), std::cos (phase));
            }
        }
        sine = values[0];
        cosine = values[1];
    }

    void advance() noexcept
    {
        phase = wrapPhase (phase + increment);
        if (--untilAnchor == 0)
        {
            untilAnchor = anchorSpacing;
            sine = std::sin (phase);
            cosine = std::cos (phase);
            return;
        }
        const double s = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = s;
    }

private:
    double stepSine = 0.0, stepCosine = 1.0;
    int untilAnchor = anchorSpacing;
};
} // namespace fenwa
