#pragma once

#include "engine/Ring.h"
#include "engine/StereoBiquad.h"

namespace fenwa
{
// A read position on a Ring whose whole-sample part and four Lagrange weights are worked out
// once (per chunk for a fixed delay, or per sample for a moving one) and then read with plain
// indexing. It gives Ring::read's result for the same delay: the delay is limited to
// 0 .. N - 5, taps not written since the last clear read as silence.
struct RingTap
{
    int age = 0;        // samples behind the newest sample of the tap at or just past the delay
    bool exact = true;  // integer delay: one tap, no interpolation
    double weight[4] {}; // weights of the taps aged age + 2, age + 1, age, age - 1

    void set (const Ring& ring, double delay) noexcept
    {
        const double maxDelay = (double) (ring.size() - 5);
        const double d = delay < 0.0 ? 0.0 : (delay > maxDelay ? maxDelay : delay);
        age = (int) d;
        const double fraction = d - (double) age;
        exact = fraction == 0.0;
        if (exact)
            return;
        // Position between the taps aged age + 1 and age, measured from the older one.
        // (Multiplying by 1/6 instead of dividing: this runs per sample for moving taps.)
        const double f = 1.0 - fraction;
        const double a = f + 1.0, b = f - 1.0, c = f - 2.0;
        weight[0] = -f * b * c * (1.0 / 6.0);
        weight[1] = a * b * c * 0.5;
        weight[2] = -a * f * c * 0.5;
        weight[3] = a * f * b * (1.0 / 6.0);
    }

    float read (const Ring& ring) const noexcept
    {
        // The usual cases inline, as the per-sample reads of every stage take them.
        const float* buffer = ring.buffer.data();
        if (exact)
        {
            if (age >= ring.filled)
                return 0.0f;
            const int index = ring.writePos - 1 - age;
            return buffer[index < 0 ? index + ring.size() : index];
        }
        if (age >= 1 && age + 2 < ring.filled)
        {
            int index = ring.writePos - 3 - age;
            if (index < 0)
                index += ring.size();
            if (index + 3 < ring.size())
                return interpolate (buffer + index);
        }
        return readTapByTap (buffer, ring.size(), ring.writePos, ring.filled);
    }

    // The most reads that can be taken before their writes: no read reaches them (an
    // interpolated tap also reads the sample one newer than its age).
    int reach() const noexcept { return exact ? age + 1 : age; }

    // The reads of the next m samples at once, out[i] being what read() gives after i more
    // writes: the tap must not reach any of those writes (m <= reach()). The writes follow
    // with Ring::writeBlock.
    void readBlock (const Ring& ring, float* out, int m) const noexcept
    {
        const float* buffer = ring.buffer.data();
        const int n = ring.size();
        int i = 0;
        if (! exact && age >= 1)
        {
            // Until the history reaches the taps, and across the wrap, tap by tap.
            while (i < m && ! (age + 2 < std::min (ring.filled + i, n)))
            {
                out[i] = readAt (buffer, n, wrapped (ring.writePos + i, n), std::min (ring.filled + i, n));
                ++i;
            }
            while (i < m)
            {
                int index = ring.writePos + i - 3 - age;
                index = index < 0 ? index + n : (index >= n ? index - n : index);
                const int run = std::min (m - i, n - 3 - index);
                if (run <= 0)
                {
                    out[i] = readAt (buffer, n, wrapped (ring.writePos + i, n), std::min (ring.filled + i, n));
                    ++i;
                    continue;
                }
                // Two reads at once, each lane summing in the order of interpolate().
                const float* s = buffer + index;
                const Double2 w0 = splat (weight[0]), w1 = splat (weight[1]), w2 = splat (weight[2]), w3 = splat (weight[3]);
                int k = 0;
                for (; k + 1 < run; k += 2)
                {
                    const Double2 y = pairOf (s[k], s[k + 1]) * w0 + pairOf (s[k + 1], s[k + 2]) * w1
                                    + pairOf (s[k + 2], s[k + 3]) * w2 + pairOf (s[k + 3], s[k + 4]) * w3;
                    out[i + k] = (float) y[0];
                    out[i + k + 1] = (float) y[1];
                }
                if (k < run)
                    out[i + k] = interpolate (s + k);
                i += run;
            }
            return;
        }
        if (exact)
        {
            // Slots not written yet read as silence, the rest is a copy.
            const int silent = std::clamp (age - ring.filled + 1, 0, m);
            std::fill (out, out + silent, 0.0f);
            for (i = silent; i < m;)
            {
                int index = ring.writePos + i - 1 - age;
                index = index < 0 ? index + n : (index >= n ? index - n : index);
                const int run = std::min (m - i, n - index);
                std::copy (buffer + index, buffer + index + run, out + i);
                i += run;
            }
            return;
        }
        for (; i < m; ++i)
            out[i] = readAt (buffer, n, wrapped (ring.writePos + i, n), std::min (ring.filled + i, n));
    }

    // What read() gives after `writes` more writes, the ring not yet holding them: for reads
    // that do not reach those writes.
    float readAfter (const Ring& ring, int writes) const noexcept
    {
        const int n = ring.size();
        return readAt (ring.buffer.data(), n, (ring.writePos + writes) % n, std::min (ring.filled + writes, n));
    }

private:
    float interpolate (const float* s) const noexcept
    {
        return (float) (s[0] * weight[0] + s[1] * weight[1] + s[2] * weight[2] + s[3] * weight[3]);
    }

    static int wrapped (int index, int n) noexcept { return index >= n ? index - n : index; }

    float readAt (const float* buffer, int size, int writePos, int filled) const noexcept
    {
        if (exact)
        {
            if (age >= filled)
                return 0.0f;
            const int index = writePos - 1 - age;
            return buffer[index < 0 ? index + size : index];
        }
        // The common case: all four taps written and not split by the wrap.
        if (age >= 1 && age + 2 < filled)
        {
            int index = writePos - 3 - age;
            if (index < 0)
                index += size;
            if (index + 3 < size)
                return interpolate (buffer + index);
        }
        return readTapByTap (buffer, size, writePos, filled);
    }

    // Near the start of the written history, across the wrap, or below one sample of delay.
    float readTapByTap (const float* buffer, int size, int writePos, int filled) const noexcept;
};

// One-off read at a delay that changes every sample.
inline float readRing (const Ring& ring, double delay) noexcept
{
    RingTap tap;
    tap.set (ring, delay);
    return tap.read (ring);
}
} // namespace fenwa
