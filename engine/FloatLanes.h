#pragma once

#include <cstdint>
#include <cstring>

namespace fenwa
{
// Four consecutive samples in one register. The build optimises loops only as far as -O2 goes,
// which leaves most sample loops one sample at a time; the stages' plain per-sample arithmetic
// written on these runs four samples per instruction with the same rounding per lane.
typedef float Float4 __attribute__ ((vector_size (16)));
typedef std::int32_t Int4 __attribute__ ((vector_size (16)));

inline Float4 splat4 (float x) noexcept { return Float4 { x, x, x, x }; }

inline Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store4 (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof v); }

// The first m (< 4) samples, the other lanes zero; and their counterpart.
inline Float4 loadFirst (const float* p, int m) noexcept
{
    Float4 v {};
    for (int k = 0; k < m; ++k)
        v[k] = p[k];
    return v;
}

inline void storeFirst (float* p, Float4 v, int m) noexcept
{
    for (int k = 0; k < m; ++k)
        p[k] = v[k];
}

// t = (i + 1) / n of the samples i .. i + 3, as the parameter ramps use it.
inline Float4 rampPositions (int i, int n) noexcept
{
    const Int4 index = Int4 { i + 1, i + 2, i + 3, i + 4 };
    return __builtin_convertvector (index, Float4) / splat4 ((float) n);
}

// A parameter's ramp over those samples: last + (current - last) t.
inline Float4 ramp4 (float last, float current, Float4 t) noexcept
{
    return splat4 (last) + splat4 (current - last) * t;
}

// |x| as bits, per lane: orders like |x| for every float, and from 0x7f800000 on is an infinity
// or a NaN.
inline Int4 magnitudeBits4 (Float4 x) noexcept
{
    return (Int4) x & 0x7fffffff;
}

// log2 of positive normal floats, within a few units in the last place, without a library call.
inline Float4 log2Lanes (Float4 x) noexcept
{
    // x = 2^e m with m within sqrt(1/2) .. sqrt(2); log2 m = 2 atanh (s) / ln 2, s = (m - 1) / (m + 1).
    const Int4 bits = (Int4) x;
    Int4 e = ((bits >> 23) & 0xff) - 127;
    Float4 m = (Float4) ((bits & 0x7fffff) | 0x3f800000);
    const Int4 high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    e -= high;
    const Float4 s = (m - 1.0f) / (m + 1.0f);
    const Float4 s2 = s * s;
    const Float4 series = 1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f + s2 * (1.0f / 9.0f))));
    return __builtin_convertvector (e, Float4) + s * 2.88539008f * series;
}

// 2^x for x within about -126 .. 126, within a few units in the last place, without a library call.
inline Float4 exp2Lanes (Float4 x) noexcept
{
    // x = k + f with k whole and f within -1/2 .. 1/2; 2^f by its series to the seventh power.
    const Int4 k = __builtin_convertvector (x + (x >= 0.0f ? splat4 (0.5f) : splat4 (-0.5f)), Int4);
    const Float4 f = x - __builtin_convertvector (k, Float4);
    const Float4 p = 1.0f + f * (0.693147181f + f * (0.240226507f + f * (0.0555041087f + f * (0.00961812911f
                     + f * (0.00133335581f + f * (0.000154035304f + f * 0.0000152527338f))))));
    return p * (Float4) ((k + 127) << 23);
}

// Runs `kernel (i, m)` over a chunk of n samples in groups of four; m < 4 only for the last group.
template <typename Kernel>
inline void inGroupsOfFour (int n, Kernel&& kernel)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        kernel (i, 4);
    if (i < n)
        kernel (i, n - i);
}

// A load or store of a group that may be the short last one.
inline Float4 loadGroup (const float* p, int m) noexcept { return m == 4 ? load4 (p) : loadFirst (p, m); }
inline void storeGroup (float* p, Float4 v, int m) noexcept
{
    if (m == 4)
        store4 (p, v);
    else
        storeFirst (p, v, m);
}
} // namespace fenwa
