#pragma once

#include "engine/Ring.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace fenwa
{
// The bits of |x|: zero exactly for +0 and -0, so that OR-ing them tells whether every one of
// a set of values was zero (a NaN or infinity counts as not zero).
inline std::uint32_t magnitudeBits (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits & 0x7fffffffu;
}

// Whether every sample of both channels is zero (+0 or -0).
inline bool allZero (const float* left, const float* right, int n) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
        bits |= magnitudeBits (left[i]) | magnitudeBits (right[i]);
    return bits == 0;
}

// The run of consecutive samples of zeros (in both channels) at the end of `run` such samples
// followed by the n samples a[i], b[i]; capped, since only runs up to the longest ring length
// matter.
inline int zeroRunAfter (int run, const float* a, const float* b, int n) noexcept
{
    for (int i = n - 1; i >= 0; --i)
        if ((magnitudeBits (a[i]) | magnitudeBits (b[i])) != 0)
            return n - 1 - i;
    return (int) std::min ((long long) run + n, (long long) (1 << 30));
}

// Bookkeeping of a stage whose memories can fall silent: it counts the consecutive samples in
// which every value written into them was zero. Once that run covers everything the rings
// have been written since their clear, and the stage's filters have settled at zero, the stage
// rests: it skips its per-sample work while zeros come in, and its rings' positions move on
// later as if zeros had been written.
struct Resting
{
    int zeroRun = 0;
    bool active = false;
    int pendingSamples = 0;  // samples not yet credited to the rings' positions

    void clear() noexcept { zeroRun = 0; active = false; pendingSamples = 0; }

    // After a fully computed sample: `written` is the OR of magnitudeBits of its writes.
    // (Capped: only runs up to the longest ring length matter.)
    void noteWrites (std::uint32_t written) noexcept { zeroRun = written != 0 ? 0 : std::min (zeroRun + 1, 1 << 30); }

    // After n fully computed samples whose writes were a[i] and b[i]: n calls of noteWrites.
    void noteWriteBlock (const float* a, const float* b, int n) noexcept { zeroRun = zeroRunAfter (zeroRun, a, b, n); }

    bool covers (const Ring& ring) const noexcept { return zeroRun >= ring.filled; }

    void catchUp (Ring& ring) const noexcept { ring.skipZeros (pendingSamples); }
};
} // namespace fenwa
