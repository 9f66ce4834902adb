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
