#pragma once

#include "engine/Biquad.h"
#include "engine/WideVectors.h"

#if defined(__SSE2__)
 #include <immintrin.h>
#endif

namespace fenwa
{
// A left/right pair of samples in double precision, one lane per channel, so that a filter with
// the same coefficients on both channels runs once for the pair.
#if ! (defined(__GNUC__) || defined(__clang__))
 #error "The engine's stereo pairs use the GCC/Clang vector extensions"
#endif
typedef double Double2 __attribute__ ((vector_size (16)));
typedef float Float2 __attribute__ ((vector_size (8)));

// Rounds both lanes to single precision: the value that passes from one stage to the next.
inline Double2 roundToFloat (Double2 v) noexcept
{
    return __builtin_convertvector (__builtin_convertvector (v, Float2), Double2);
}

inline Double2 pairOf (double left, double right) noexcept
{
    Double2 v {};
    v[0] = left;
    v[1] = right;
    return v;
}

inline Double2 splat (double x) noexcept { return pairOf (x, x); }

// Two Biquads (left and right) sharing one set of coefficients, processed together. Each lane
// computes exactly what Biquad::processSample computes for its channel.
struct StereoBiquad
{
    Double2 b0 = splat (1.0), b1 {}, b2 {}, a1 {}, a2 {};
    Double2 z1 {}, z2 {};

    // Designs the coefficients for both channels; the state stays.
    void set (int type, double sampleRate, double frequency, double q, double gainDb)
    {
        Biquad design;
        design.set (type, sampleRate, frequency, q, gainDb);
        copyCoefficients (design);
    }

    void copyCoefficients (const Biquad& design) noexcept
    {
        b0 = splat (design.b0);
        b1 = splat (design.b1);
        b2 = splat (design.b2);
        a1 = splat (design.a1);
        a2 = splat (design.a2);
    }

    void copyCoefficients (const StereoBiquad& other) noexcept
    {
        b0 = other.b0; b1 = other.b1; b2 = other.b2; a1 = other.a1; a2 = other.a2;
    }

    // The coefficients as one channel's Biquad (with that channel's state).
    Biquad channel (int ch) const noexcept
    {
        Biquad f;
        f.b0 = b0[ch]; f.b1 = b1[ch]; f.b2 = b2[ch]; f.a1 = a1[ch]; f.a2 = a2[ch];
        f.z1 = z1[ch]; f.z2 = z2[ch];
        return f;
    }

    // x holds single-precision values; so does the result.
    Double2 process (Double2 x) noexcept
    {
        const Double2 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return roundToFloat (y);
    }

    // One channel's sample through its lane alone, as Biquad::processSample computes it.
    float processChannel (int ch, float in) noexcept
    {
        const double x = in;
        const double y = b0[ch] * x + z1[ch];
        z1[ch] = b1[ch] * x - a1[ch] * y + z2[ch];
        z2[ch] = b2[ch] * x - a2[ch] * y;
        return (float) y;
    }

    void clear() noexcept { z1 = Double2 {}; z2 = Double2 {}; }

    // No memory of past input on either channel: zeros in give exactly zeros out.
    bool settledAtZero() const noexcept { return z1[0] == 0.0 && z1[1] == 0.0 && z2[0] == 0.0 && z2[1] == 0.0; }
};

// StereoBiquad::process for kernels: always inlined, so that a wide kernel compiles it for its
// units, and its rounding in the two instructions it takes. The state is the caller's copy, held
// in registers over a run of samples.
FENWA_KERNEL_BODY Double2 processInKernel (StereoBiquad& f, Double2 x) noexcept
{
    const Double2 y = f.b0 * x + f.z1;
    f.z1 = f.b1 * x - f.a1 * y + f.z2;
    f.z2 = f.b2 * x - f.a2 * y;
#if defined(__SSE2__)
    return (Double2) _mm_cvtps_pd (_mm_cvtpd_ps ((__m128d) y));
#else
    return roundToFloat (y);
#endif
}
} // namespace fenwa
