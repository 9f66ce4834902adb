#pragma once

#include <algorithm>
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

    // Moves on as if `count` zeros had been written: for a ring whose written history holds
    // only zeros. Until the ring is full, writePos == filled and the slots from there on have
    // not been written since the clear: those that now join the history are zeroed.
    void skipZeros (int count) noexcept
    {
        const int n = size();
        if (filled < n)
        {
            const int joining = count < n - filled ? count : n - filled;
            std::fill (buffer.begin() + filled, buffer.begin() + filled + joining, 0.0f);
            filled += joining;
        }
        writePos = (int) (((long long) writePos + count) % n);
    }

    // Writes `count` zeros at once.
    void writeZeros (int count) noexcept
    {
        const int n = size();
        int remaining = count < n ? count : n;
        writePos = (int) (((long long) writePos + count - remaining) % n);
        filled = (int) std::min ((long long) filled + count, (long long) n);
        while (remaining > 0)
        {
            const int run = std::min (remaining, n - writePos);
            std::fill (buffer.begin() + writePos, buffer.begin() + writePos + run, 0.0f);
            writePos = writePos + run == n ? 0 : writePos + run;
            remaining -= run;
        }
    }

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

    // Writes m samples at once, as m calls of write() would.
    void writeBlock (const float* x, int m) noexcept
    {
        const int n = size();
        int i = 0;
        while (i < m)
        {
            const int run = std::min (m - i, n - writePos);
            std::copy (x + i, x + i + run, buffer.begin() + writePos);
            i += run;
            writePos = writePos + run == n ? 0 : writePos + run;
        }
        filled = (int) std::min ((long long) filled + m, (long long) n);
    }

    // Sample written `delay` samples before the newest one (0 = newest), interpolated between taps.
    float read (double delay) const noexcept
    {
        const double maxDelay = (double) (size() - 5);
        const double d = delay < 0.0 ? 0.0 : (delay > maxDelay ? maxDelay : delay);
        const double p = (double) (writePos - 1) - d;
        const double base = std::floor (p);
        const double f = p - base;
        const auto i = (long long) base;

        if (f == 0.0)
            return (float) tap (i);

        // Usual case: all four taps written since the clear and stored contiguously.
        if (i + 2 <= writePos - 1 && writePos - i < filled)
        {
            const long long first = i - 1 < 0 ? i - 1 + size() : i - 1;
            if (first + 3 < size())
            {
                const float* s = buffer.data() + first;
                return interpolate (s[0], s[1], s[2], s[3], f);
            }
        }
        return interpolate (tap (i - 1), tap (i), tap (i + 1), tap (i + 2), f);
    }

private:
    double tap (long long index) const noexcept;

    // Four-point, third-order Lagrange interpolation at fraction f between s1 and s2.
    static float interpolate (double s0, double s1, double s2, double s3, double f) noexcept
    {
        const double y = s0 * (-f * (f - 1.0) * (f - 2.0) / 6.0)
                       + s1 * ((f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0)
                       + s2 * (-(f + 1.0) * f * (f - 2.0) / 2.0)
                       + s3 * ((f + 1.0) * f * (f - 1.0) / 6.0);
        return (float) y;
    }
};
} // namespace fenwa
