#pragma once

#include "engine/StereoBiquad.h"

#include <cstdint>

namespace fenwa::pairmath
{
// exp, log1p and tanh for a left/right pair at once, inline and without library calls, so the
// amplifier's per-sample shaper keeps its filter states in registers. Accuracy is within a few
// units in the last place of double precision (exp and log1p follow the Cephes and fdlibm
// designs), which is what the shaper's double-precision arithmetic asks for.
typedef std::int64_t Int2 __attribute__ ((vector_size (16)));

inline Double2 abs (Double2 x) noexcept { return x < 0.0 ? -x : x; }

// e^x, for x in about -708 .. 708 (beyond that the result saturates at the end of that range).
inline Double2 exp (Double2 x) noexcept
{
    const Double2 lo = splat (-708.0), hi = splat (708.0);
    x = x < lo ? lo : x;
    x = x > hi ? hi : x;

    // x = k ln 2 + r with |r| <= ln2 / 2; k rounded to nearest through the 1.5 * 2^52 trick.
    const Double2 magic = splat (6755399441055744.0);
    const Double2 shifted = x * 1.4426950408889634073599 + magic;
    const Double2 k = shifted - magic;
    Double2 r = x - k * 6.93145751953125e-1;
    r = r - k * 1.42860682030941723212e-6;

    // Pade form of e^r on that interval.
    const Double2 rr = r * r;
    const Double2 p = r * ((rr * 1.26177193074810590878e-4 + 3.02994407707441961300e-2) * rr + 9.99999999999999999910e-1);
    const Double2 q = ((rr * 3.00198505138664455042e-6 + 2.52448340349684104192e-3) * rr + 2.27265548208155028766e-1) * rr
                      + 2.00000000000000000009e0;
    const Double2 er = 1.0 + 2.0 * (p / (q - p));

    // Times 2^k, built in the exponent bits.
    const Int2 ki = (Int2) shifted - (Int2) magic;
    const Int2 scaleBits = (ki + 1023) << 52;
    return er * (Double2) scaleBits;
}

// log(1 + y) for y in 0 .. 1.
inline Double2 log1pUnit (Double2 y) noexcept
{
    // 1 + y = 2^k (1 + f) with 1 + f within sqrt(1/2) .. sqrt(2); f is exact for k = 0.
    const Double2 upper = splat (0.41421356237309504880);
    const auto high = y > upper;
    const Double2 f = high ? (y - 1.0) * 0.5 : y;
    const Double2 k = high ? splat (1.0) : splat (0.0);

    const Double2 s = f / (2.0 + f);
    const Double2 z = s * s;
    const Double2 w = z * z;
    const Double2 t1 = w * (3.999999999940941908e-01 + w * (2.222219843214978396e-01 + w * 1.531383769920937332e-01));
    const Double2 t2 = z * (6.666666666666735130e-01
                            + w * (2.857142874366239149e-01 + w * (1.818357216161805012e-01 + w * 1.479819860511658591e-01)));
    const Double2 r = t2 + t1;
    const Double2 halfSquare = 0.5 * f * f;
    return k * 6.93147180369123816490e-01 - ((halfSquare - (s * (halfSquare + r) + k * 1.90821492927058770002e-10)) - f);
}

// ln cosh x = |x| + log1p (e^(-2|x|)) - ln 2, the antiderivative of tanh.
inline Double2 tanhIntegral (Double2 x) noexcept
{
    const Double2 a = abs (x);
    return a + log1pUnit (exp (-2.0 * a)) - 0.69314718055994530942;
}

// tanh, accurate well beyond single precision (the callers round it to float).
inline Double2 tanh (Double2 x) noexcept
{
    const Double2 a = abs (x);
    const Double2 e = exp (-2.0 * a);
    const Double2 large = (1.0 - e) / (1.0 + e);
    const Double2 small = a - a * a * a * (1.0 / 3.0);  // below 1e-5, where 1 - e would cancel
    const Double2 t = a < 1.0e-5 ? small : large;
    return x < 0.0 ? -t : t;
}
} // namespace fenwa::pairmath
