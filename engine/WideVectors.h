#pragma once

// The hottest kernels are compiled twice: for the x86-64 baseline every build runs on, and with
// AVX2 and FMA, picked at run time where the processor has them. Both forms compute the same
// thing; FMA rounds a product and a sum once instead of twice, far below anything audible.
//
// A kernel is written once as a FENWA_KERNEL_BODY function and wrapped twice, the wide wrapper
// marked FENWA_WIDE. GCC inlines the body and the shared inline helpers it calls into each
// wrapper and compiles them for that wrapper's target; a helper that is not inlined stays the
// baseline copy, so nothing built for AVX2 can leak into code that runs everywhere.
#if defined(__x86_64__) || defined(__i386__)
 #define FENWA_WIDE __attribute__ ((target ("avx2,fma")))
#else
 // No such units: the wide wrappers are one more baseline copy, and never chosen.
 #define FENWA_WIDE
#endif
#define FENWA_KERNEL_BODY inline __attribute__ ((always_inline))

#include <cstring>

namespace fenwa::wide
{
// True where the processor has AVX2 and FMA and the wide kernels have not been switched off.
bool available() noexcept;

// Switches the wide kernels off (true) or back on where the processor has them (false), so that
// tests and benches can run the baseline form on any machine. The environment variable
// FENWA_BASELINE_ONLY=1 switches them off from the start.
void useBaselineOnly (bool baselineOnly) noexcept;

// The kernels' loads and stores of a vector (of any width) at any position in an array of its
// elements. Always inlined, so a 32-byte vector never passes through a real call of the
// baseline form, whose convention GCC would warn about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <typename Vec>
FENWA_KERNEL_BODY Vec load (const void* source) noexcept
{
    Vec v;
    std::memcpy (&v, source, sizeof v);
    return v;
}

template <typename Vec>
FENWA_KERNEL_BODY void store (void* destination, const Vec& v) noexcept
{
    std::memcpy (destination, &v, sizeof v);
}
#pragma GCC diagnostic pop
} // namespace fenwa::wide
