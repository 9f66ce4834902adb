#include "engine/OutputStage.h"

#include "engine/Resting.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace fenwa
{
namespace
{
typedef float Float4 __attribute__ ((vector_size (16)));
typedef std::int32_t Int4 __attribute__ ((vector_size (16)));
typedef std::uint32_t UInt4 __attribute__ ((vector_size (16)));

inline Float4 load (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof v); }

// The per-sample arithmetic is written once for a float and for four lanes, so that the
// chunk's lanes and the odd samples at its end compute the same.
inline Float4 select (Int4 c, Float4 a, Float4 b) noexcept { return c ? a : b; }
inline float largest (float a, float b) noexcept { return std::max (a, b); }
inline Float4 largest (Float4 a, Float4 b) noexcept { return a < b ? b : a; }
inline float magnitude (float a) noexcept { return std::fabs (a); }
inline Float4 magnitude (Float4 a) noexcept { return (Float4) ((Int4) a & 0x7fffffff); }
inline float timeAt (int i, int n) noexcept { return (float) (i + 1) / (float) n; }


// Mix, width or mono sum, level and polarity of one sample (or four); the peak for the limiter.
struct Front
{
    float mixFrom, mixTo, gainFrom, gainTo, width;
    bool sumToMono, reshape, invert;

    template <typename T>
    T operator() (T& l, T& r, T dryL, T dryR, T t) const noexcept
    {
        const T mix = (mixFrom + (mixTo - mixFrom) * t) * 0.01f;
        l = dryL + (l - dryL) * mix;
        r = dryR + (r - dryR) * mix;
        // Unit width on a stereo output leaves the pair as it is, exactly.
        if (reshape)
        {
            const T mid = (l + r) * 0.5f;
            const T side = sumToMono ? T {} : (l - r) * 0.5f * width;
            l = mid + side;
            r = mid - side;
        }
        T g = gainFrom + (gainTo - gainFrom) * t;
        if (invert)
            g = -g;
        l *= g;
        r *= g;
        return largest (magnitude (l), magnitude (r));
    }
};

// leaveNormalRange (roundHalfAway (v) * lsb) for four lanes, lsb a power of two. A whole
// number times lsb is zero or normal, and nonzero whole numbers keep the sign of v on their own:
// only zero needs the sign, and there leaveNormalRange asks for +0, as the conversion gives.
inline Float4 quantise4 (Float4 v, float lsb) noexcept
{
    // Beyond 2^23 (and NaN) the lane keeps its value; the rest is truncated and stepped.
    const Int4 small = magnitude (v) < 8388608.0f;
    const Float4 inRange = (Float4) ((Int4) v & small);
    const Float4 whole = __builtin_convertvector (__builtin_convertvector (inRange, Int4), Float4);
    const Float4 rest = inRange - whole;
    const Int4 one = (Int4) (Float4 {} + 1.0f);
    const Float4 rounded = whole + (Float4) ((rest >= 0.5f) & one) - (Float4) ((rest <= -0.5f) & one);
    return select (small, rounded, v) * lsb;
}

inline Float4 leaveNormalRange4 (Float4 y) noexcept
{
    return select (magnitude (y) < std::numeric_limits<float>::min(), Float4 {}, y);
}

inline UInt4 xorshift (UInt4 s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// One sample's numbers for both channels (see finish), moving the state on to the next sample.
inline void draw (UInt4& state, Float4& numbers) noexcept
{
    const UInt4 drawn = xorshift (state);
    numbers = __builtin_convertvector ((Int4) (drawn >> 8), Float4) * (1.0f / 16777216.0f);
    state = xorshift (drawn);
}
} // namespace

// Beyond 2^23 every float is whole already; NaN passes through as it would.
float OutputStage::roundHalfAway (float v) noexcept
{
    if (! (std::fabs (v) < 8388608.0f))
        return v;
    float whole = (float) (int) v;  // towards zero
    const float rest = v - whole;   // exact
    if (rest >= 0.5f)
        whole += 1.0f;
    else if (rest <= -0.5f)
        whole -= 1.0f;
    return std::copysign (whole, v);
}

void OutputStage::prepare (double rate, int lookaheadSamples)
{
    sampleRate = rate;
    lookahead = lookaheadSamples;
    release = onePoleCoefficient (0.08, sampleRate);
    const auto span = (std::size_t) (lookahead + chunkCapacity);
    for (auto& line : delayed)
        line.assign (span, 0.0f);
    peaks.assign (span, 0.0f);
    windowPeak.assign (span, 0.0f);
    gains.assign ((std::size_t) chunkCapacity, 1.0f);
    reset();
}

void OutputStage::reset()
{
    for (auto& line : delayed)
        std::fill (line.begin(), line.end(), 0.0f);
    std::fill (peaks.begin(), peaks.end(), 0.0f);
    zeroRun = lookahead;
    limiterGain = 1.0f;
    ditherSeed[0] = 1234567u;
    ditherSeed[1] = 7654321u;
}

void OutputStage::setup (const ChunkParameters& p)
{
    // The ceiling moves only while its knob does.
    if (p.value (param::outputCeiling) != ceilingDb)
    {
        ceilingDb = p.value (param::outputCeiling);
        ceilingGain = decibelsToGain (ceilingDb);
    }
    width = p.value (param::outputWidth) * 0.01f;
    sumToMono = p.rawSwitch (param::outputMono) || p.rawSwitch (param::outputRouting);
    invert = p.rawSwitch (param::outputPhase);
    limiterOn = p.value (param::outputLimiter) > 0.5f;
    ditherOn = p.rawSwitch (param::outputDither);
    lsb = p.raw (param::outputDither) < 1.5f ? 1.0f / 32768.0f : 1.0f / 8388608.0f;
}

void OutputStage::slidingMaximum (int n) noexcept
{
    // windowPeak[i] = the largest of peaks[i .. i + lookahead], by doubling spans: after the
    // step of span s every entry holds the largest of the 2s peaks from it on, and two spans
    // overlapping at the end cover the window.
    const int total = lookahead + n;
    float* w = windowPeak.data();
    const float* source = peaks.data();
    if (n == 1)
    {
        // One sample (the per-sample call): the plain scan.
        float m = source[0];
        for (int k = 1; k < total; ++k)
            m = largest (m, source[k]);
        w[0] = m;
        return;
    }
    int span = 1;
    for (; 2 * span <= lookahead + 1; span *= 2)
    {
        const int count = total - 2 * span + 1;
        int i = 0;
        for (; i + 4 <= count; i += 4)
            store (w + i, largest (load (source + i), load (source + i + span)));
        for (; i < count; ++i)
            w[i] = largest (source[i], source[i + span]);
        source = w;
    }
    if (source != w)
        std::copy (source, source + total, w);
    const int shift = lookahead + 1 - span;
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store (w + i, largest (load (w + i), load (w + i + shift)));
    for (; i < n; ++i)
        w[i] = largest (w[i], w[i + shift]);
}

void OutputStage::trackGain (int n) noexcept
{
    // Instant attack; the peak reaches the output lookahead samples after it entered the
    // window, so the gain is already down when it leaves the delay. The gain is tracked even
    // when the limiter is off.
    float largestPeak = 0.0f;
    {
        Float4 lanes {};
        const int total = lookahead + n;
        int i = 0;
        for (; i + 4 <= total; i += 4)
            lanes = largest (lanes, load (peaks.data() + i));
        for (; i < total; ++i)
            largestPeak = largest (largestPeak, peaks[(std::size_t) i]);
        for (int k = 0; k < 4; ++k)
            largestPeak = largest (largestPeak, lanes[k]);
    }
    float g = limiterGain;
    if (largestPeak <= ceilingGain)
    {
        // No peak reaches the ceiling: every target is 1, and the gain only releases (or holds
        // where the release step no longer moves it).
        gainHeld = releaseStep (g, 1.0f) == g;
        if (! gainHeld)
            for (int i = 0; i < n; ++i)
                gains[(std::size_t) i] = g = releaseStep (g, 1.0f);
    }
    else
    {
        gainHeld = false;
        slidingMaximum (n);
        for (int i = 0; i < n; ++i)
        {
            const float target = std::min (1.0f, ceilingGain / std::max (windowPeak[(std::size_t) i], 1.0e-9f));
            gains[(std::size_t) i] = g = releaseStep (g, target);
        }
    }
    limiterGain = g;
}

FENWA_WIDE int OutputStage::ditherWide (float* left, float* right, int n) noexcept { return ditherBody (left, right, n); }

int OutputStage::ditherBaseline (float* left, float* right, int n) noexcept { return ditherBody (left, right, n); }

FENWA_KERNEL_BODY int OutputStage::ditherBody (float* left, float* right, int n) noexcept
{
    // Both channels' generators as one: lanes 0 and 1 hold the left and right state, lanes 2
    // and 3 the same one step on, so that one step of all four lanes draws a sample's pair of
    // numbers for both channels, and a second step sets up the next sample.
    UInt4 state { ditherSeed[0], ditherSeed[1], ditherSeed[0], ditherSeed[1] };
    state = (UInt4) __builtin_shufflevector (state, xorshift (state), 0, 1, 6, 7);
    const float scale = 1.0f / lsb;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Float4 draws[4];
        draw (state, draws[0]);
        draw (state, draws[1]);
        draw (state, draws[2]);
        draw (state, draws[3]);
        const Float4 l = load (left + i), r = load (right + i);
        Float4 y[2] = { __builtin_shufflevector (l, r, 0, 4, 1, 5), __builtin_shufflevector (l, r, 2, 6, 3, 7) };
        for (int k = 0; k < 2; ++k)
        {
            const Float4 first = __builtin_shufflevector (draws[2 * k], draws[2 * k + 1], 0, 1, 4, 5);
            const Float4 second = __builtin_shufflevector (draws[2 * k], draws[2 * k + 1], 2, 3, 6, 7);
            y[k] = quantise4 (y[k] * scale + first - second, lsb);
        }
        store (left + i, __builtin_shufflevector (y[0], y[1], 0, 2, 4, 6));
        store (right + i, __builtin_shufflevector (y[0], y[1], 1, 3, 5, 7));
    }
    ditherSeed[0] = state[0];
    ditherSeed[1] = state[1];
    return i;
}

void OutputStage::finish (float* left, float* right, const float* fromLeft, const float* fromRight, int n, bool limit) noexcept
{
    float* out[2] = { left, right };
    const float* from[2] = { fromLeft, fromRight };
    for (int ch = 0; ch < 2; ++ch)
    {
        float* y = out[ch];
        const float* x = from[ch];
        if (! limit)
        {
            if (y != x)
                std::copy (x, x + n, y);
            continue;
        }
        int i = 0;
        if (gainHeld)
        {
            for (; i + 4 <= n; i += 4)
            {
                const Float4 v = load (x + i) * limiterGain;
                store (y + i, select (v < -ceilingGain, Float4 {} - ceilingGain, select (ceilingGain < v, Float4 {} + ceilingGain, v)));
            }
            for (; i < n; ++i)
                y[i] = std::clamp (x[i] * limiterGain, -ceilingGain, ceilingGain);
        }
        else
        {
            for (; i + 4 <= n; i += 4)
            {
                const Float4 v = load (x + i) * load (gains.data() + i);
                store (y + i, select (v < -ceilingGain, Float4 {} - ceilingGain, select (ceilingGain < v, Float4 {} + ceilingGain, v)));
            }
            for (; i < n; ++i)
                y[i] = std::clamp (x[i] * gains[(std::size_t) i], -ceilingGain, ceilingGain);
        }
    }

    int i = 0;
    if (ditherOn)
    {
        i = wide::available() ? ditherWide (left, right, n) : ditherBaseline (left, right, n);
        for (; i < n; ++i)
        {
            left[i] = leaveNormalRange (dither (left[i], ditherSeed[0], lsb));
            right[i] = leaveNormalRange (dither (right[i], ditherSeed[1], lsb));
        }
        return;
    }
    for (; i + 4 <= n; i += 4)
    {
        store (left + i, leaveNormalRange4 (load (left + i)));
        store (right + i, leaveNormalRange4 (load (right + i)));
    }
    for (; i < n; ++i)
    {
        left[i] = leaveNormalRange (left[i]);
        right[i] = leaveNormalRange (right[i]);
    }
}

void OutputStage::keepHistory (int n) noexcept
{
    for (auto& line : delayed)
        std::copy (line.begin() + n, line.begin() + n + lookahead, line.begin());
    std::copy (peaks.begin() + n, peaks.begin() + n + lookahead, peaks.begin());
}

void OutputStage::quantise (float* values, int n, float lsb) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store (values + i, quantise4 (load (values + i), lsb));
    for (; i < n; ++i)
        values[i] = leaveNormalRange (roundHalfAway (values[i]) * lsb);
}

float OutputStage::dither (float y, std::uint32_t& seed, float lsb) noexcept
{
    auto step = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    const std::uint32_t u1 = step();
    const std::uint32_t u2 = step();
    const float r1 = (float) (u1 >> 8) * (1.0f / 16777216.0f);
    const float r2 = (float) (u2 >> 8) * (1.0f / 16777216.0f);
    return roundHalfAway (y / lsb + r1 - r2) * lsb;
}

template <typename TimeOf>
void OutputStage::run (float* left, float* right, const float* dryLeft, const float* dryRight, int n, TimeOf timeOf,
                       const ChunkParameters& p) noexcept
{
    const Front front { p.last[param::outputMix], p.current[param::outputMix], p.lastGain[param::outputLevel],
                        p.currentGain[param::outputLevel], width, sumToMono, sumToMono || width != 1.0f, invert };
    float* l = delayed[0].data() + lookahead;
    float* r = delayed[1].data() + lookahead;
    float* peak = peaks.data() + lookahead;
    int i = 0;
    Int4 position { 1, 2, 3, 4 };  // i + 1 in each lane: t = (i + 1) / n
    for (; i + 4 <= n; i += 4, position += 4)
    {
        Float4 a = load (left + i), b = load (right + i);
        const Float4 t = __builtin_convertvector (position, Float4) / (float) n;
        store (peak + i, front (a, b, load (dryLeft + i), load (dryRight + i), t));
        store (l + i, a);
        store (r + i, b);
    }
    for (; i < n; ++i)
    {
        l[i] = left[i];
        r[i] = right[i];
        peak[i] = front (l[i], r[i], dryLeft[i], dryRight[i], timeOf (i));
    }

    // The zeros among the newest samples written, for resting on silence.
    zeroRun = zeroRunAfter (zeroRun, l, r, n);

    trackGain (n);
    // A held gain of 1 (every peak below the ceiling) leaves the samples as they are.
    finish (left, right, delayed[0].data(), delayed[1].data(), n, limiterOn && ! (gainHeld && limiterGain == 1.0f));
    keepHistory (n);
}

void OutputStage::process (float& left, float& right, float dryLeft, float dryRight, float t, const ChunkParameters& p) noexcept
{
    run (&left, &right, &dryLeft, &dryRight, 1, [t] (int) { return t; }, p);
}

bool OutputStage::silentWithin() const noexcept
{
    // The look-ahead lines hold only zeros (and so does the peak window), and the gain has come
    // to rest where a zero peak leaves it.
    return zeroRun >= lookahead && releaseStep (limiterGain, 1.0f) == limiterGain;
}

void OutputStage::process (float* left, float* right, const float* dryLeft, const float* dryRight, const ChunkParameters& p) noexcept
{
    const int n = p.numSamples;
    rested = p.mayRest && silentWithin() && allZero (left, right, n) && allZero (dryLeft, dryRight, n);
    if (rested)
    {
        // Silence stays silence through mix, width, level and limiter; only the dither sounds.
        // The lines keep their zeros.
        zeroRun = std::min (zeroRun + n, 1 << 30);
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        finish (left, right, left, right, n, false);
        return;
    }
    run (left, right, dryLeft, dryRight, n, [n] (int i) { return timeAt (i, n); }, p);
}

float OutputStage::limiterReductionDb() const noexcept
{
    return -20.0f * std::log10 (std::fmax (limiterGain, 1.0e-9f));
}
} // namespace fenwa
