#include "engine/Reverb.h"

#include "engine/Oscillators.h"
#include "engine/TailFeed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fenwa
{
namespace
{
// Per type "Room", "Plate", "Hall": network length factor and all-pass gain.
constexpr double typeLengthFactor[] = { 0.55, 0.85, 1.25 };
constexpr float typeAllpassGain[] = { 0.55f, 0.7f, 0.6f };

constexpr double networkBaseMs[Reverb::lineCount] = { 29.7, 37.1, 41.1, 43.7, 53.1, 59.3, 67.7, 73.9 };
constexpr double diffuserBaseMs[Reverb::diffuserCount] = { 4.7, 6.1, 8.3, 11.7 };
constexpr double rightDiffuserStretch = 1.07;

constexpr float invSqrt8 = 0.35355338f;

// The feed passes unchanged up to +12 dBFS (a loud signal stays well below: factory presets
// fed at 0 dBFS reach about 0.7) and bends smoothly towards +18 dBFS above it. The network keeps
// whatever it is fed for the whole decay, so without a bound a burst of huge input would pin the
// output at the limiter for many decay times.
constexpr float feedKnee = 4.0f, feedLimit = 8.0f;

inline float boundFeed (float x) noexcept
{
    const float magnitude = std::fabs (x);
    if (magnitude <= feedKnee)
        return x;
    const float bent = feedKnee + (feedLimit - feedKnee) * std::tanh ((magnitude - feedKnee) / (feedLimit - feedKnee));
    return x < 0.0f ? -bent : bent;
}

typedef float Float4 __attribute__ ((vector_size (16)));
typedef std::int32_t Int4 __attribute__ ((vector_size (16)));
typedef std::uint32_t Bits4 __attribute__ ((vector_size (16)));
// Eight lanes: one register of the wide form, two of the baseline. The helpers that pass them
// are always inlined, so no call passes them across the two forms' different conventions.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float Float8 __attribute__ ((vector_size (32)));
typedef std::uint32_t Bits8 __attribute__ ((vector_size (32)));

using wide::load;
using wide::store;

template <typename Bits, typename Vector>
FENWA_KERNEL_BODY Bits magnitudeBitsOf (const Vector& v) noexcept
{
    return (Bits) v & 0x7fffffffu;
}

// Rows a, b, c, d become columns.
FENWA_KERNEL_BODY void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    const Float4 t0 = __builtin_shufflevector (a, b, 0, 4, 1, 5);
    const Float4 t1 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
    const Float4 t3 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
}

// The four samples of a moving interpolated tap on both channels, oldest first, from a ring
// whose newest sample sits before `writePos` with `filled` samples of history (slots outside it
// read as zeros).
FENWA_KERNEL_BODY void tapSamples (int age, const float* left, const float* right, int size, int writePos, int filled,
                                   Float4& l, Float4& r) noexcept
{
    int index = writePos - 3 - age;
    if (index < 0)
        index += size;
    if (age >= 1 && age + 2 < filled && index + 3 < size)
    {
        l = load<Float4> (left + index);
        r = load<Float4> (right + index);
        return;
    }
    for (int k = 0; k < 4; ++k)
    {
        const int tapAge = age + 2 - k;
        const bool written = tapAge >= 0 && tapAge < filled;
        const int slot = writePos - 1 - tapAge;
        const int wrapped = slot < 0 ? slot + size : (slot >= size ? slot - size : slot);
        l[k] = written ? left[wrapped] : 0.0f;
        r[k] = written ? right[wrapped] : 0.0f;
    }
}

template <typename Mask>
FENWA_KERNEL_BODY bool anyLane (const Mask& mask) noexcept
{
    static_assert (sizeof (Mask) == 2 * sizeof (Bits4));
    Bits4 halves[2];
    std::memcpy (halves, &mask, sizeof halves);
    Bits4 any = halves[0] | halves[1];
    any |= __builtin_shufflevector (any, any, 2, 3, 0, 1);
    any |= __builtin_shufflevector (any, any, 1, 0, 3, 2);
    return any[0] != 0;
}

// A value for each tap in single precision, each twice: first, first, second, second.
FENWA_KERNEL_BODY Float4 spreadPair (Double2 w) noexcept
{
    const Float2 narrow = __builtin_convertvector (w, Float2);
    return Float4 { narrow[0], narrow[0], narrow[1], narrow[1] };
}

// to[c][r] = from[r][c] for rows and columns rounded up to whole fours.
template <int fromStride, int toStride>
FENWA_KERNEL_BODY void transposeBlocks (const float* from, float* to, int rows, int columns) noexcept
{
    for (int r = 0; r < rows; r += 4)
        for (int c = 0; c < columns; c += 4)
        {
            const float* f = from + r * fromStride + c;
            Float4 a = load<Float4> (f), b = load<Float4> (f + fromStride);
            Float4 d = load<Float4> (f + 2 * fromStride), e = load<Float4> (f + 3 * fromStride);
            transpose (a, b, d, e);
            float* t = to + c * toStride + r;
            store (t, a);
            store (t + toStride, b);
            store (t + 2 * toStride, d);
            store (t + 3 * toStride, e);
        }
}

// The unscaled Hadamard transform of order 8 (Sylvester ordering) is butterflies at spans 1, 2
// and 4: these are the first two within four lines.
FENWA_KERNEL_BODY Float4 hadamard4 (Float4 v) noexcept
{
    const Float4 a = __builtin_shufflevector (v, v, 0, 0, 2, 2) + __builtin_shufflevector (v, v, 1, 1, 3, 3) * Float4 { 1.0f, -1.0f, 1.0f, -1.0f };
    return __builtin_shufflevector (a, a, 0, 1, 0, 1) + __builtin_shufflevector (a, a, 2, 3, 2, 3) * Float4 { 1.0f, 1.0f, -1.0f, -1.0f };
}

// Where the reads of a run of a tap (before the run's writes) find their samples: read i of the
// run interpolates source[i .. i + 3] in single precision (an exact tap takes source[i]). Straight
// from the ring where they lie in one piece, else gathered into `scratch` (run + 11 long), slots
// not written since the clear as zeros. Reads up to a whole group past the run are computed and
// not kept.
FENWA_KERNEL_BODY const float* interpolationSource (const RingTap& tap, const Ring& ring, int run, float* scratch) noexcept
{
    const int size = ring.size();
    const int span = (run + 7) / 8 * 8 + 3;
    if (tap.exact)
    {
        tap.readBlock (ring, scratch, run);
        return scratch;
    }
    int index = ring.writePos - 3 - tap.age;
    if (index < 0)
        index += size;
    if (tap.age >= 1 && tap.age + 2 < ring.filled && index + span <= size)
        return ring.buffer.data() + index;
    // Across the wrap in pieces; then the oldest slots, where they lie before the history, as zeros.
    for (int m = 0; m < span;)
    {
        const int slot = (index + m) % size;
        const int piece = std::min (span - m, size - slot);
        std::copy (ring.buffer.data() + slot, ring.buffer.data() + slot + piece, scratch + m);
        m += piece;
    }
    for (int m = 0; m < span && tap.age + 2 - m >= ring.filled; ++m)
        scratch[m] = 0.0f;
    return scratch;
}

// Longest run of whole groups within a tap's reach (the reach itself below one group).
int runWithin (int reach, int group) noexcept
{
    return reach >= group ? reach / group * group : std::max (reach, 1);
}
} // namespace

template <typename Visit>
void Reverb::forEachRing (Visit&& visit)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        visit (predelayLine[ch]);
        for (auto& d : diffusers[ch])
            visit (d);
    }
    for (auto& l : network)
        visit (l);
}

void Reverb::prepare (double rate)
{
    sampleRate = rate;
    for (int ch = 0; ch < 2; ++ch)
    {
        shimmerLine[ch].resize ((int) (0.1 * sampleRate) + 8);
        predelayLine[ch].resize ((int) (0.21 * sampleRate) + 8);
        for (auto& d : diffusers[ch])
            d.resize ((int) (0.02 * sampleRate) + 8);
    }
    for (auto& l : network)
        l.resize ((int) (0.15 * sampleRate) + 8);
    shimmerWindow = 0.08 * sampleRate;
    // The longest run of the shimmer's input that can be written before it is read: the oldest
    // tap (two samples past the longest delay) must not be overwritten.
    const int longestDelay = (int) std::min (shimmerWindow, (double) (shimmerLine[0].size() - 5));
    shimmerRun = std::max (1, shimmerLine[0].size() - longestDelay - 3);
    reset();
}

void Reverb::flush() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        shimmerLine[ch].clear();
        predelayLine[ch].clear();
        for (auto& d : diffusers[ch])
            d.clear();
    }
    lowCut.clear();
    for (auto& l : network)
        l.clear();
    std::fill (std::begin (dampState), std::end (dampState), 0.0f);
    rest.clear();
}

void Reverb::reset()
{
    flush();
    shimmerHighPass.clear();
    shimmerLowPass.clear();
    ducker.env = 0.0f;
    shimmerCycle.reset();
    shimmerZeroRun = 0;
    shimmerFiltersStale = false;
}

void Reverb::advance() noexcept
{
    shimmerCycle.advance();
}

void Reverb::setup (const ChunkParameters& p)
{
    catchUpResting();
    const int type = std::clamp (p.rawChoice (param::reverbType), 0, 2);
    const double sizeFactor = 0.6 + 0.008 * (double) p.value (param::reverbSize);
    const double decaySeconds = (double) p.value (param::reverbDecay);
    for (int j = 0; j < lineCount; ++j)
    {
        const int length = (int) (networkBaseMs[j] * (0.001 * sampleRate) * typeLengthFactor[type] * sizeFactor);
        loopLengths[j] = length | 1;
        // A 60 dB decay over the decay time, whatever the line's length.
        const auto gain = (float) std::pow (10.0, -3.0 * loopLengths[j] / sampleRate / decaySeconds);
        lineGains[j] = std::min (0.9995f, gain);
        // Read before the write: a read at N - 1 makes a loop of exactly N samples.
        networkTaps[j].set (network[j], (double) (loopLengths[j] - 1));
    }

    const double highCut = std::min ((double) p.value (param::reverbHighcut), 0.45 * sampleRate);
    damping = (float) std::exp (-twoPi * highCut / sampleRate);

    lowCut.set (Biquad::HighPass, sampleRate, p.value (param::reverbLowcut), butterworthQ, 0.0);
    shimmerHighPass.set (Biquad::HighPass, sampleRate, 250.0, butterworthQ, 0.0);
    shimmerLowPass.set (Biquad::LowPass, sampleRate, 8000.0, butterworthQ, 0.0);

    predelayTap.set (predelayLine[0], 0.001 * sampleRate * (double) p.value (param::reverbPredelay));
    for (int k = 0; k < diffuserCount; ++k)
    {
        const double delay = 0.001 * sampleRate * diffuserBaseMs[k];
        diffuserTaps[0][k].set (diffusers[0][k], delay - 1.0);
        diffuserTaps[1][k].set (diffusers[1][k], delay * rightDiffuserStretch - 1.0);
    }
    // Runs of whole groups (only a chunk's last run ends inside one), so that the vector loops,
    // which may compute a few lanes past a run, never overwrite the next run's samples.
    // (Every reach spans many groups at any usable sample rate.)
    int networkReach = chunkCapacity;
    for (const auto& tap : networkTaps)
        networkReach = std::min (networkReach, tap.reach());
    networkRun = runWithin (networkReach, group);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < diffuserCount; ++k)
            diffuserRun[ch][k] = runWithin (std::min (diffuserTaps[ch][k].reach(), chunkCapacity), group);
    allpassGain = typeAllpassGain[type];
    inputGain = tailFeedGain (p.value (param::reverbEnabled), p.bypass);
    shimmerAmount = p.value (param::modShimmer) * 0.01f;
    shimmerCycle.start (twoPi / shimmerWindow);
    if (shimmerAmount <= 0.0f)
    {
        // The voice is not computed while unused; it restarts from clear filters.
        shimmerHighPass.clear();
        shimmerLowPass.clear();
    }
    ducker.setup (sampleRate, p.value (param::reverbDuck));
}

void Reverb::takeShimmerPhases (int n, bool advancing) noexcept
{
    // Two taps sweep from 80 ms down to 0 at one sample per sample (twice the speed: an octave
    // up), half a window apart; each fades out by a raised cosine where it jumps back.
    for (int i = 0; i < n; ++i)
    {
        shimmerPhases[i] = shimmerPhase();
        shimmerFades[i] = (float) (0.5 - 0.5 * shimmerCycle.cosine);
        if (advancing)
            advance();
    }
}

void Reverb::computeFeed (const float* left, const float* right, int n) noexcept
{
    if (wide::available())
        computeFeedWide (left, right, n);
    else
        computeFeedBaseline (left, right, n);
}

FENWA_WIDE void Reverb::computeFeedWide (const float* left, const float* right, int n) noexcept
{
    computeFeedBody (left, right, n);
}

void Reverb::computeFeedBaseline (const float* left, const float* right, int n) noexcept
{
    computeFeedBody (left, right, n);
}

FENWA_KERNEL_BODY void Reverb::computeFeedBody (const float* left, const float* right, int n) noexcept
{
    const float* const x[2] = { left, right };
    if (inputGain == 0.0f)
    {
        // Nothing enters: the voice is not needed, only its recent input.
        shimmerLine[0].writeBlock (left, n);
        shimmerLine[1].writeBlock (right, n);
        shimmerFiltersStale = shimmerFiltersStale || shimmerAmount > 0.0f;
        std::fill (feed[0], feed[0] + n, 0.0f);
        std::fill (feed[1], feed[1] + n, 0.0f);
        return;
    }
    if (shimmerAmount <= 0.0f)
    {
        shimmerLine[0].writeBlock (left, n);
        shimmerLine[1].writeBlock (right, n);
        std::fill (voice[0], voice[0] + n, 0.0f);
        std::fill (voice[1], voice[1] + n, 0.0f);
        feedFromVoice (x, n);
        return;
    }

    if (shimmerFiltersStale)
    {
        shimmerHighPass.clear();
        shimmerLowPass.clear();
        shimmerFiltersStale = false;
    }
    // A run is written at once and then read sample by sample as if each sample had been
    // written just before its reads: the run is short enough that it overwrites nothing the
    // reads reach. Both channels read at the same positions.
    const int size = shimmerLine[0].size();
    const float* const bufferL = shimmerLine[0].buffer.data();
    const float* const bufferR = shimmerLine[1].buffer.data();
    const double maxDelay = (double) (size - 5);
    for (int start = 0; start < n;)
    {
        const int run = std::min (shimmerRun, n - start);
        int writePos = shimmerLine[0].writePos, filled = shimmerLine[0].filled;
        shimmerLine[0].writeBlock (left + start, run);
        shimmerLine[1].writeBlock (right + start, run);
        for (int k = start; k < start + run; ++k)
        {
            writePos = writePos + 1 == size ? 0 : writePos + 1;
            filled = std::min (filled + 1, size);
            // The two taps' delays and Lagrange weights (RingTap::set's, in single precision).
            const double s = shimmerPhases[k];
            const double s2 = s >= 0.5 ? s - 0.5 : s + 0.5;
            const double firstDelay = std::min (std::max ((1.0 - s) * shimmerWindow, 0.0), maxDelay);
            const double secondDelay = std::min (std::max ((1.0 - s2) * shimmerWindow, 0.0), maxDelay);
            const int firstAge = (int) firstDelay, secondAge = (int) secondDelay;
            const Float4 f = spreadPair (1.0 - (pairOf (firstDelay, secondDelay) - pairOf ((double) firstAge, (double) secondAge)));
            const Float4 a = f + 1.0f, b = f - 1.0f, c = f - 2.0f;
            const Float4 w0 = -f * b * c * (1.0f / 6.0f), w1 = a * b * c * 0.5f;
            const Float4 w2 = -a * f * c * 0.5f, w3 = a * f * b * (1.0f / 6.0f);

            // Lanes: first tap left, right, second tap left, right.
            Float4 t0, t1, t2, t3;
            tapSamples (firstAge, bufferL, bufferR, size, writePos, filled, t0, t1);
            tapSamples (secondAge, bufferL, bufferR, size, writePos, filled, t2, t3);
            transpose (t0, t1, t2, t3);
            const Float4 y = t0 * w0 + t1 * w1 + t2 * w2 + t3 * w3;
            const float fade = shimmerFades[k];
            const Float4 weighted = y * Float4 { fade, fade, 1.0f - fade, 1.0f - fade };
            const Float4 mixed = weighted + __builtin_shufflevector (weighted, weighted, 2, 3, 2, 3);
            const Double2 shimmer = shimmerLowPass.process (shimmerHighPass.process (pairOf (mixed[0], mixed[1])));
            voice[0][k] = (float) shimmer[0];
            voice[1][k] = (float) shimmer[1];
        }
        start += run;
    }
    feedFromVoice (x, n);
}

FENWA_KERNEL_BODY void Reverb::feedFromVoice (const float* const* x, int n) noexcept
{
    // A group at a time; the bend above the knee only where a group reaches it.
    std::uint32_t kneeBits;
    std::memcpy (&kneeBits, &feedKnee, sizeof kneeBits);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; i += group)
        {
            // A last group shorter than eight is read through a copy, not past the chunk's end.
            const int lanes = std::min (group, n - i);
            alignas (32) float partial[group] {};
            const float* in = x[ch] + i;
            if (lanes < group)
            {
                std::copy (in, in + lanes, partial);
                in = partial;
            }
            const Float8 v = (load<Float8> (in) + load<Float8> (voice[ch] + i) * 0.35f * shimmerAmount) * inputGain;
            store (feed[ch] + i, v);
            if (anyLane (magnitudeBitsOf<Bits8> (v) > kneeBits))
                for (int k = i; k < i + lanes; ++k)
                    feed[ch][k] = boundFeed (feed[ch][k]);
        }
}

bool Reverb::memoriesHoldOnlyZeros() noexcept
{
    // Every slot that a read can reach was written with a zero (taps older than the writes
    // since the last clear read as silence), and the low cuts have settled to zero.
    bool zero = true;
    forEachRing ([&] (const Ring& ring) { zero = zero && rest.covers (ring); });
    return zero && lowCut.settledAtZero();
}

void Reverb::startResting() noexcept
{
    rest.active = true;
    rest.pendingSamples = 0;
}

void Reverb::catchUpResting() noexcept
{
    if (rest.pendingSamples == 0)
        return;
    forEachRing ([this] (Ring& ring) { rest.catchUp (ring); });
    rest.pendingSamples = 0;
}

void Reverb::mixInto (float& left, float& right, float wetL, float wetR, float t, const ChunkParameters& p) noexcept
{
    const float duckGain = ducker.gain (left, right);
    mixTail (left, right, wetL, wetR, p.ramp (param::reverbMix, t) * 0.01f, p.ramp (param::reverbEnabled, t), duckGain);
}

void Reverb::mixChunk (float* left, float* right, const ChunkParameters& p) noexcept
{
    // The ducking follows the dry signal sample by sample; the rest runs a group at a time with
    // mixInto's operations in the same order (so with its results: both are baseline code).
    const int n = p.numSamples;
    for (int i = 0; i < n; ++i)
        duckGains[i] = ducker.gain (left[i], right[i]);
    const float mixFrom = p.last[param::reverbMix], mixTo = p.current[param::reverbMix];
    const float enabledFrom = p.last[param::reverbEnabled], enabledTo = p.current[param::reverbEnabled];
    const Float8 steps { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    for (int i = 0; i < n; i += group)
    {
        // A last group shorter than eight goes through a copy, not past the chunk's end.
        const int lanes = std::min (group, n - i);
        alignas (32) float partial[2][group] {};
        float* const l = lanes == group ? left + i : partial[0];
        float* const r = lanes == group ? right + i : partial[1];
        std::copy (left + i, left + i + lanes, l);
        std::copy (right + i, right + i + lanes, r);
        const Float8 t = ((float) i + steps) / (float) n;
        const Float8 mix = (mixFrom + (mixTo - mixFrom) * t) * 0.01f;
        const Float8 enabled = enabledFrom + (enabledTo - enabledFrom) * t;
        const Float8 dryGain = 1.0f - mix * enabled;
        const Float8 wetGain = mix * load<Float8> (duckGains + i);
        store (l, load<Float8> (l) * dryGain + load<Float8> (wet[0] + i) * wetGain);
        store (r, load<Float8> (r) * dryGain + load<Float8> (wet[1] + i) * wetGain);
        if (lanes < group)
        {
            std::copy (l, l + lanes, left + i);
            std::copy (r, r + lanes, right + i);
        }
    }
}

void Reverb::process (float* left, float* right, const ChunkParameters& p) noexcept
{
    const int n = p.numSamples;
    if (rest.active)
    {
        const bool silentIn = allZero (left, right, n);
        const bool shimmerSilent = shimmerAmount <= 0.0f
                                   || (shimmerZeroRun >= shimmerLine[0].filled && shimmerZeroRun >= shimmerLine[1].filled
                                       && shimmerHighPass.settledAtZero() && shimmerLowPass.settledAtZero());
        if (inputGain == 0.0f || (silentIn && shimmerSilent))
        {
            // Nothing reaches the network: its reads stay zero, so only the positions move on.
            // The shimmer lines keep their recent input for when the network wakes up.
            rest.pendingSamples += n;
            if (silentIn && shimmerZeroRun >= shimmerLine[0].filled && shimmerZeroRun >= shimmerLine[1].filled)
            {
                shimmerLine[0].skipZeros (n);
                shimmerLine[1].skipZeros (n);
                shimmerZeroRun = std::min (shimmerZeroRun + n, 1 << 30);
            }
            else
            {
                shimmerLine[0].writeBlock (left, n);
                shimmerLine[1].writeBlock (right, n);
                shimmerZeroRun = zeroRunAfter (shimmerZeroRun, left, right, n);
                shimmerFiltersStale = shimmerAmount > 0.0f;
            }
            for (int i = 0; i < n; ++i)
                ducker.follow (left[i], right[i]);
            mixSilentTail (left, right, p, param::reverbMix, param::reverbEnabled);
            shimmerCycle.skip (n);
            return;
        }
    }
    shimmerZeroRun = zeroRunAfter (shimmerZeroRun, left, right, n);
    if (inputGain != 0.0f && shimmerAmount > 0.0f)
        takeShimmerPhases (n, true);
    else
        shimmerCycle.skip (n);
    computeFeed (left, right, n);

    // A resting network stays at rest until the first sample that feeds it.
    int begin = 0;
    if (rest.active)
    {
        while (begin < n && feed[0][begin] == 0.0f && feed[1][begin] == 0.0f)
            ++begin;
        rest.pendingSamples += begin;
        std::fill (wet[0], wet[0] + begin, 0.0f);
        std::fill (wet[1], wet[1] + begin, 0.0f);
        if (begin < n)
        {
            catchUpResting();
            rest.clear();
        }
    }
    runNetwork (begin, n);
    mixChunk (left, right, p);

    // Once every memory holds only zeros (the tail died away after the feed stopped or fell
    // silent), the network rests. Resting from the end of the chunk instead of the sample where
    // that first held changes nothing that is heard: the samples between computed only zeros.
    if (begin < n)
    {
        for (int i = begin; i < n; ++i)
            rest.noteWrites (writtenBits[i]);
        if (rest.zeroRun > 0 && skipWhileSilent && p.mayRest && memoriesHoldOnlyZeros())
            startResting();
    }
}

void Reverb::runNetwork (int begin, int end) noexcept
{
    if (wide::available())
        runNetworkWide (begin, end);
    else
        runNetworkBaseline (begin, end);
}

FENWA_WIDE void Reverb::runNetworkWide (int begin, int end) noexcept
{
    runNetworkBody (begin, end);
}

void Reverb::runNetworkBaseline (int begin, int end) noexcept
{
    runNetworkBody (begin, end);
}

FENWA_KERNEL_BODY void Reverb::runNetworkBody (int begin, int end) noexcept
{
    // Stage by stage over the samples begin .. end: the predelay, low cut and diffusers feed
    // forward, so each runs over the whole range (a diffuser in runs within its own reach); the
    // network runs in runs within the reach of its lines. Each sample's arithmetic is the same
    // however the range is cut, so chunks of any size give the same output.
    for (int i = begin; i < end; i += group)
        store (writtenBits + i, magnitudeBitsOf<Bits8> (load<Float8> (feed[0] + i)) | magnitudeBitsOf<Bits8> (load<Float8> (feed[1] + i)));

    // Read before the write, one sample younger: the same slots as after it.
    RingTap early = predelayTap;
    --early.age;
    if (predelayTap.age >= (predelayTap.exact ? 1 : 2))
    {
        for (int i = begin; i < end;)
        {
            const int run = std::min (early.reach(), end - i);
            for (int ch = 0; ch < 2; ++ch)
            {
                early.readBlock (predelayLine[ch], diffusedPair[ch] + i, run);
                predelayLine[ch].writeBlock (feed[ch] + i, run);
            }
            i += run;
        }
    }
    else
    {
        for (int i = begin; i < end; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                predelayLine[ch].write (feed[ch][i]);
                diffusedPair[ch][i] = predelayTap.read (predelayLine[ch]);
            }
    }
    for (int i = begin; i < end; ++i)
    {
        const Double2 cut = lowCut.process (pairOf (diffusedPair[0][i], diffusedPair[1][i]));
        diffusedPair[0][i] = (float) cut[0];
        diffusedPair[1][i] = (float) cut[1];
    }

    const float g = allpassGain;
    for (int ch = 0; ch < 2; ++ch)
    {
        float* const diffused = diffusedPair[ch];
        for (int k = 0; k < diffuserCount; ++k)
        {
            for (int b = begin; b < end;)
            {
                const int run = std::min (diffuserRun[ch][k], end - b);
                const RingTap& tap = diffuserTaps[ch][k];
                const float* const source = interpolationSource (tap, diffusers[ch][k], run, taps);
                Float8 weights[4];
                for (int w = 0; w < 4; ++w)
                    weights[w] = Float8 {} + (tap.exact ? (w == 0 ? 1.0f : 0.0f) : (float) tap.weight[w]);
                for (int i = 0; i < run; i += group)
                {
                    const Float8 read = load<Float8> (source + i) * weights[0] + load<Float8> (source + i + 1) * weights[1]
                                      + load<Float8> (source + i + 2) * weights[2] + load<Float8> (source + i + 3) * weights[3];
                    const Float8 u = load<Float8> (diffused + b + i);
                    const Float8 v = read - g * u;
                    const Float8 w = u + g * v;
                    store (writes + i, w);
                    store (diffused + b + i, v);
                    store (writtenBits + b + i, load<Bits8> (writtenBits + b + i) | magnitudeBitsOf<Bits8> (w));
                }
                diffusers[ch][k].writeBlock (writes, run);
                b += run;
            }
        }
        // The network's input waits where the wet output goes.
        std::copy (diffused + begin, diffused + end, wet[ch] + begin);
    }

    const Float4 keep = Float4 {} + damping, take = Float4 {} + (1.0f - damping);
    const Float4 gainLow = load<Float4> (lineGains), gainHigh = load<Float4> (lineGains + 4);
    Float4 stateLow = load<Float4> (dampState), stateHigh = load<Float4> (dampState + 4);
    for (int b = begin; b < end;)
    {
        const int run = std::min (networkRun, end - b);
        for (int j = 0; j < lineCount; ++j)
            networkTaps[j].readBlock (network[j], lineReads[j], run);
        transposeBlocks<padded, lineCount> (lineReads[0], crossed[0], lineCount, run);

        // Sample by sample, the eight lines at once: damping, decay gains, the input entering
        // like an addition to v4 (left) and v1 (right), Hadamard mixing.
        for (int i = 0; i < run; ++i)
        {
            stateLow = keep * stateLow + take * load<Float4> (crossed[i]);
            stateHigh = keep * stateHigh + take * load<Float4> (crossed[i] + 4);
            const Float4 vLow = hadamard4 (gainLow * stateLow + Float4 { -0.0f, wet[1][b + i], -0.0f, -0.0f });
            const Float4 vHigh = hadamard4 (gainHigh * stateHigh + Float4 { wet[0][b + i], -0.0f, -0.0f, -0.0f });
            const Float4 wLow = (vLow + vHigh) * invSqrt8, wHigh = (vLow - vHigh) * invSqrt8;
            store (crossed[i], wLow);
            store (crossed[i] + 4, wHigh);
            Bits4 written = magnitudeBitsOf<Bits4> ((Bits4) stateLow | (Bits4) stateHigh | (Bits4) wLow | (Bits4) wHigh);
            written |= __builtin_shufflevector (written, written, 2, 3, 0, 1);
            written |= __builtin_shufflevector (written, written, 1, 0, 3, 2);
            writtenBits[b + i] |= written[0];
        }

        transposeBlocks<lineCount, padded> (crossed[0], lineWrites[0], run, lineCount);
        for (int j = 0; j < lineCount; ++j)
            network[j].writeBlock (lineWrites[j], run);

        for (int i = 0; i < run; i += group)
        {
            Float8 r[lineCount];
            for (int j = 0; j < lineCount; ++j)
                r[j] = load<Float8> (lineReads[j] + i);
            store (wet[0] + b + i, invSqrt8 * (r[0] + r[1] + r[2] + r[3] - r[4] - r[5] - r[6] - r[7]));
            store (wet[1] + b + i, invSqrt8 * (r[0] - r[1] + r[2] - r[3] + r[4] - r[5] + r[6] - r[7]));
        }
        b += run;
    }
    store (dampState, stateLow);
    store (dampState + 4, stateHigh);
}

void Reverb::process (float& left, float& right, float t, const ChunkParameters& p) noexcept
{
    if (inputGain != 0.0f && shimmerAmount > 0.0f)
        takeShimmerPhases (1, false);
    computeFeed (&left, &right, 1);

    // With only zeros in every memory and zeros coming in, every read, filter output and write
    // is zero (the switched-off reverb after its tail has died away): only the positions move.
    if (rest.active)
    {
        if (feed[0][0] == 0.0f && feed[1][0] == 0.0f)
        {
            ++rest.pendingSamples;
            mixInto (left, right, 0.0f, 0.0f, t, p);
            return;
        }
        catchUpResting();
        rest.clear();
    }
    runNetwork (0, 1);
    mixInto (left, right, wet[0][0], wet[1][0], t, p);
    rest.noteWrites (writtenBits[0]);
    if (rest.zeroRun > 0 && skipWhileSilent && p.mayRest && memoriesHoldOnlyZeros())
        startResting();
}
} // namespace fenwa
