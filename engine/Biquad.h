#pragma once

namespace fenwa
{
// Second-order filter in transposed direct form II. Coefficients and state are double;
// samples enter and leave as float so chained stages pass single-precision values.
struct Biquad
{
    enum Type { LowPass = 0, HighPass = 1, Peak = 2, LowShelf = 3, HighShelf = 4 };

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    // Designs the coefficients (RBJ cookbook forms) and keeps the state.
    void set (int type, double sampleRate, double frequency, double q, double gainDb);

    // Takes the coefficients of another filter, keeping this filter's own state.
    void copyCoefficients (const Biquad& other) noexcept
    {
        b0 = other.b0; b1 = other.b1; b2 = other.b2; a1 = other.a1; a2 = other.a2;
    }

    float processSample (float in) noexcept
    {
        const double x = in;
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return (float) y;
    }

    void clear() noexcept { z1 = z2 = 0.0; }

    // No memory of past input: zero in gives exactly zero out.
    bool settledAtZero() const noexcept { return z1 == 0.0 && z2 == 0.0; }
};

// q of the engine's low-pass and high-pass filters (Butterworth), and of its peak filters.
constexpr double butterworthQ = 0.70710678;
constexpr double peakQ = 0.7;
} // namespace fenwa
