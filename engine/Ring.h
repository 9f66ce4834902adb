#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace fenwa
{
// Delay line with fractional (four-point Lagrange) reads. Taps older than the samples written
// since the last clear read as silence, so clearing costs nothing and never allocates.
struct Ring
{
    std::vector<float> buffer;
    int writePos = 0;
    int filled = 0;

    // Allocates; outside the audio callback only.
    void resize (int length)
    {
        buffer.assign ((std::size_t) (length > 5 ? length : 5), 0.0f);
        clear();
    }

    void clear() noexcept { writePos = 0; filled = 0; }

    int size() const noexcept { return (int) buffer.size(); }

    void write (float x) noexcept
    {
        const int n = size();
        buffer[(std::size_t) writePos] = x;
        if (++writePos >= n)
            writePos = 0;
        if (filled < n)
            ++filled;
    }

    // Sample written `delay` samples before the newest one (0 = newest), interpolated between taps.
    // Inlined: it runs several times per sample on most paths.
    [[gnu::always_inline]] float read (double delay) const noexcept
    {
        const int n = size();
        const double maxDelay = (double) (n - 5);
        const double d = delay < 0.0 ? 0.0 : (delay > maxDelay ? maxDelay : delay);
        const double p = (double) (writePos - 1) - d;
        const double base = std::floor (p);
        const double f = p - base;
        const auto i = (int) base;

        if (f == 0.0)
        {
            // Whole-sample delay: one tap, d samples old.
            if (writePos - 1 - i >= filled)
                return 0.0f;
            return buffer[(std::size_t) (i < 0 ? i + n : i)];
        }

        // Usual case: all four taps written since the clear and stored contiguously.
        if (i + 2 <= writePos - 1 && writePos - i < filled)
        {
            const int first = i - 1 < 0 ? i - 1 + n : i - 1;
            if (first + 3 < n)
            {
                const float* s = buffer.data() + first;
                return interpolate (s[0], s[1], s[2], s[3], f);
            }
        }
        return readAcrossTheEnd (i, f);
    }

    // A read position that stays the same for many samples: the interpolation weights are
    // worked out once. Reading through it gives what read() gives for that delay.
    struct Tap
    {
        int age = 0;           // whole delay: the one tap's age; otherwise the oldest tap's age
        bool whole = true;
        double weight[4] {};   // oldest tap first
    };

    Tap tapAt (double delay) const noexcept;

    float read (const Tap& t) const noexcept
    {
        const int n = size();
        if (t.whole)
        {
            if (t.age >= filled)
                return 0.0f;
            const int j = writePos - 1 - t.age;
            return buffer[(std::size_t) (j < 0 ? j + n : j)];
        }
        const int oldest = writePos - 1 - t.age;  // the newest tap is 3 samples later
        if (t.age < filled && t.age >= 3)
        {
            const int first = oldest < 0 ? oldest + n : oldest;
            if (first + 3 < n)
            {
                const float* s = buffer.data() + first;
                return (float) (s[0] * t.weight[0] + s[1] * t.weight[1] + s[2] * t.weight[2] + s[3] * t.weight[3]);
            }
        }
        return (float) (tap (oldest) * t.weight[0] + tap (oldest + 1) * t.weight[1] + tap (oldest + 2) * t.weight[2]
                        + tap (oldest + 3) * t.weight[3]);
    }

private:
    double tap (long long index) const noexcept;
    float readAcrossTheEnd (int i, double f) const noexcept;

    // Weights of four-point, third-order Lagrange interpolation at fraction f between the
    // second and third of four taps (oldest first).
    static void lagrangeWeights (double f, double (&w)[4]) noexcept
    {
        w[0] = -f * (f - 1.0) * (f - 2.0) / 6.0;
        w[1] = (f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0;
        w[2] = -(f + 1.0) * f * (f - 2.0) / 2.0;
        w[3] = (f + 1.0) * f * (f - 1.0) / 6.0;
    }

    static float interpolate (double s0, double s1, double s2, double s3, double f) noexcept
    {
        double w[4];
        lagrangeWeights (f, w);
        return (float) (s0 * w[0] + s1 * w[1] + s2 * w[2] + s3 * w[3]);
    }
};
} // namespace fenwa
