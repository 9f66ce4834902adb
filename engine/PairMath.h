#pragma once

#include "engine/StereoBiquad.h"
#include "engine/WideVectors.h"

#include <cstdint>

// Four-double vectors pass between these always-inlined helpers only, never across a call, so
// the baseline build's note about their calling convention does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace fenwa::pairmath
{
// exp, log1p and tanh for vectors of doubles (a left/right pair, or four values at once in the
// amplifier's block kernels), inline and without library calls. Accuracy is within a few units
// in the last place of double precision (exp and log1p follow the Cephes and fdlibm designs),
// which is what the shaper's double-precision arithmetic asks for. Every lane computes exactly
// what a Double2 lane computes (up to fused multiply-adds where the wide kernels have them).
// The functions are always inlined, so that each kernel form compiles them for its own target.
typedef std::int64_t Int2 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));

template <typename V>
FENWA_KERNEL_BODY V broadcast (double x) noexcept
{
    return V {} + x;
}

template <typename V>
FENWA_KERNEL_BODY V abs (V x) noexcept
{
    return x < 0.0 ? -x : x;
}

// e^x, for x in about -708 .. 708 (beyond that the result saturates at the end of that range).
template <typename V>
FENWA_KERNEL_BODY V exp (V x) noexcept
{
    using Int = decltype (x < x);
    const V lo = broadcast<V> (-708.0), hi = broadcast<V> (708.0);
    x = x < lo ? lo : x;
    x = x > hi ? hi : x;

    // x = k ln 2 + r with |r| <= ln2 / 2; k rounded to nearest through the 1.5 * 2^52 trick.
    const V magic = broadcast<V> (6755399441055744.0);
    const V shifted = x * 1.4426950408889634073599 + magic;
    const V k = shifted - magic;
    V r = x - k * 6.93145751953125e-1;
    r = r - k * 1.42860682030941723212e-6;

    // Pade form of e^r on that interval.
    const V rr = r * r;
    const V p = r * ((rr * 1.26177193074810590878e-4 + 3.02994407707441961300e-2) * rr + 9.99999999999999999910e-1);
    const V q = ((rr * 3.00198505138664455042e-6 + 2.52448340349684104192e-3) * rr + 2.27265548208155028766e-1) * rr
                + 2.00000000000000000009e0;
    const V er = 1.0 + 2.0 * (p / (q - p));

    // Times 2^k, built in the exponent bits.
    const Int ki = (Int) shifted - (Int) magic;
    const Int scaleBits = (ki + 1023) << 52;
    return er * (V) scaleBits;
}

// log(1 + y) for y in 0 .. 1.
template <typename V>
FENWA_KERNEL_BODY V log1pUnit (V y) noexcept
{
    // 1 + y = 2^k (1 + f) with 1 + f within sqrt(1/2) .. sqrt(2); f is exact for k = 0.
    const V upper = broadcast<V> (0.41421356237309504880);
    const auto high = y > upper;
    const V f = high ? (y - 1.0) * 0.5 : y;
    const V k = high ? broadcast<V> (1.0) : broadcast<V> (0.0);

    const V s = f / (2.0 + f);
    const V z = s * s;
    const V w = z * z;
    const V t1 = w * (3.999999999940941908e-01 + w * (2.222219843214978396e-01 + w * 1.531383769920937332e-01));
    const V t2 = z * (6.666666666666735130e-01
                      + w * (2.857142874366239149e-01 + w * (1.818357216161805012e-01 + w * 1.479819860511658591e-01)));
    const V r = t2 + t1;
    const V halfSquare = 0.5 * f * f;
    return k * 6.93147180369123816490e-01 - ((halfSquare - (s * (halfSquare + r) + k * 1.90821492927058770002e-10)) - f);
}

// ln cosh x = |x| + log1p (e^(-2|x|)) - ln 2, the antiderivative of tanh.
template <typename V>
FENWA_KERNEL_BODY V tanhIntegral (V x) noexcept
{
    const V a = abs (x);
    return a + log1pUnit (exp (-2.0 * a)) - 0.69314718055994530942;
}

// tanh, accurate well beyond single precision (the callers round it to float).
template <typename V>
FENWA_KERNEL_BODY V tanh (V x) noexcept
{
    const V a = abs (x);
    const V e = exp (-2.0 * a);
    const V large = (1.0 - e) / (1.0 + e);
    const V small = a - a * a * a * (1.0 / 3.0);  // below 1e-5, where 1 - e would cancel
    const V t = a < 1.0e-5 ? small : large;
    return x < 0.0 ? -t : t;
}
} // namespace fenwa::pairmath

#pragma GCC diagnostic pop
