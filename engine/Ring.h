#pragma once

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
    float read (double delay) const noexcept;

private:
    double tap (long long index) const noexcept;
};
} // namespace fenwa
