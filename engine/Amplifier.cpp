#include "engine/Amplifier.h"
#include "engine/PairMath.h"
#include "engine/Resting.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The kernels' four-double vectors pass between always-inlined helpers only, never across a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace fenwa
{
namespace
{
// Shaper biases (the asymmetry that gives even harmonics) and tanh of each, in single precision.
constexpr double voicingBias[2] = { 0.03, 0.12 };
constexpr float voicingBiasTanh[2] = { 0.02999100275337696f, 0.11942730098962784f };

typedef int Int4 __attribute__ ((vector_size (16)));
using pairmath::Double4;
using pairmath::Float4;

FENWA_KERNEL_BODY Double2 widen (Float2 x) noexcept { return __builtin_convertvector (x, Double2); }
FENWA_KERNEL_BODY Float2 narrow (Double2 x) noexcept { return __builtin_convertvector (x, Float2); }

// The first two lanes widened, a pair narrowed into the first two lanes (the others zero), and
// whether both lanes of a mask are set: one instruction each where SSE2 has it.
FENWA_KERNEL_BODY Double2 widenFirstPair (Float4 x) noexcept
{
#if defined(__SSE2__)
    return (Double2) _mm_cvtps_pd ((__m128) x);
#else
    return widen (__builtin_shufflevector (x, x, 0, 1));
#endif
}

FENWA_KERNEL_BODY Float4 narrowIntoFirstPair (Double2 x) noexcept
{
#if defined(__SSE2__)
    return (Float4) _mm_cvtpd_ps ((__m128d) x);
#else
    return __builtin_shufflevector (narrow (x), Float2 {}, 0, 1, 2, 3);
#endif
}

FENWA_KERNEL_BODY bool bothSet (pairmath::Int2 m) noexcept
{
#if defined(__SSE2__)
    return _mm_movemask_pd ((__m128d) m) == 3;
#else
    return m[0] != 0 && m[1] != 0;
#endif
}

FENWA_KERNEL_BODY Float4 squareRoots (Float4 x) noexcept
{
#if defined(__SSE2__)
    return (Float4) _mm_sqrt_ps ((__m128) x);
#else
    return Float4 { std::sqrt (x[0]), std::sqrt (x[1]), std::sqrt (x[2]), std::sqrt (x[3]) };
#endif
}

using wide::load;
using wide::store;

// Stores the first two lanes of v as a sample pair.
FENWA_KERNEL_BODY void storePair (Float2* p, Float4 v) noexcept
{
    std::memcpy (p, &v, sizeof (Float2));
}

// One step of a filter in transposed direct form II over a vector of channels (and filters):
// the state takes the exact output, the next stage its single-precision rounding.
template <typename V>
FENWA_KERNEL_BODY V filterStep (V x, V b0, V b1, V b2, V a1, V a2, V& z1, V& z2) noexcept
{
    const V y = b0 * x + z1;
    z1 = (b1 * x + z2) - a1 * y;
    z2 = b2 * x - a2 * y;
    return y;
}

// A filter over a block of sample pairs, in place.
FENWA_KERNEL_BODY void runFilter (StereoBiquad& f, Float2* data, int count) noexcept
{
    const Double2 b0 = f.b0, b1 = f.b1, b2 = f.b2, a1 = f.a1, a2 = f.a2;
    Double2 z1 = f.z1, z2 = f.z2;
    for (int m = 0; m < count; ++m)
    {
        const Double2 x = widenFirstPair (load<Float4> (data + m));
        storePair (data + m, narrowIntoFirstPair (filterStep (x, b0, b1, b2, a1, a2, z1, z2)));
    }
    f.z1 = z1;
    f.z2 = z2;
}

// The kernel forms' wrappers take every call of the kernel body in: the wide form's helpers
// carry its target, and are inlined only into a function that has it.
#define FENWA_KERNEL_WRAPPER __attribute__ ((flatten))

// The helpers only the wide form calls, which take or give vectors of four doubles. GCC builds
// them for the wide target. Clang takes a function's target from its own attributes alone and
// refuses such vectors between functions of different targets, so there they are kernel bodies
// too, compiled for the wide wrapper they are inlined into (plain vector code, which clang turns
// into the single instructions that GCC needs the intrinsics for).
#if defined(__clang__)
 #define FENWA_WIDE_HELPER FENWA_KERNEL_BODY
#else
 #define FENWA_WIDE_HELPER FENWA_WIDE
#endif
#if defined(__SSE2__) && ! defined(__clang__)
 #define FENWA_WIDE_INTRINSICS 1
#else
 #define FENWA_WIDE_INTRINSICS 0
#endif

// The two forms of the amplifier's kernels. The shapers take `lanes` values at once (a sample
// pair, or two pairs); a chain of two filters runs one after the other, or as one four-lane
// filter.
struct PairForm
{
    using Doubles = Double2;
    using Floats = Float2;
    static constexpr int lanes = 2;

    FENWA_KERNEL_BODY static Doubles toDoubles (Floats x) noexcept { return widen (x); }
    FENWA_KERNEL_BODY static Floats toFloats (Doubles x) noexcept { return narrow (x); }
    // One gain per sample, spread over its pair's lanes.
    FENWA_KERNEL_BODY static Floats perSample (const float* g) noexcept { return Floats { g[0], g[0] }; }
    FENWA_KERNEL_BODY static bool all (pairmath::Int2 m) noexcept { return bothSet (m); }

    // A chain of up to four filters (the rest null), in place.
    FENWA_KERNEL_BODY static void runChain (StereoBiquad* const (&chain)[4], Float2* data, int count) noexcept
    {
        for (auto* f : chain)
            if (f != nullptr)
                runFilter (*f, data, count);
    }
};

struct QuadForm
{
    using Doubles = Double4;
    using Floats = Float4;
    typedef std::int64_t Int4x64 __attribute__ ((vector_size (32)));
    static constexpr int lanes = 4;

    FENWA_WIDE_HELPER static Doubles toDoubles (Floats x) noexcept
    {
#if FENWA_WIDE_INTRINSICS
        return (Doubles) _mm256_cvtps_pd ((__m128) x);
#else
        return __builtin_convertvector (x, Doubles);
#endif
    }
    FENWA_WIDE_HELPER static Floats toFloats (Doubles x) noexcept { return __builtin_convertvector (x, Floats); }
    FENWA_WIDE_HELPER static Floats perSample (const float* g) noexcept
    {
        const Floats two = load<Floats> (g);
        return __builtin_shufflevector (two, two, 0, 0, 1, 1);
    }
    FENWA_WIDE_HELPER static bool all (Int4x64 m) noexcept
    {
#if FENWA_WIDE_INTRINSICS
        return _mm256_movemask_pd ((__m256d) m) == 15;
#else
        return m[0] != 0 && m[1] != 0 && m[2] != 0 && m[3] != 0;
#endif
    }

    struct Coefficients { Double4 b0, b1, b2, a1, a2; };

    FENWA_WIDE_HELPER static Float4 step (const Coefficients& c, Double4& z1, Double4& z2, Float4 x) noexcept
    {
        return toFloats (filterStep (toDoubles (x), c.b0, c.b1, c.b2, c.a1, c.a2, z1, z2));
    }

    // A chain of up to four filters (the rest null), in place, as two four-lane filters: the
    // first takes the first two filters, the second the others, each filter's lanes a sample
    // behind the one before it. A step takes the next input and the outputs of the step before
    // for the later filters. Where a filter has no input yet (the first steps) or no more (the
    // last), its lanes keep the state they had.
    FENWA_WIDE_HELPER static void runChain (StereoBiquad* const (&chain)[4], Float2* data, int count) noexcept
    {
        StereoBiquad passThrough;  // coefficients 1, 0, 0, 0, 0: the input exactly
        StereoBiquad* f[4];
        for (int j = 0; j < 4; ++j)
            f[j] = chain[j] != nullptr ? chain[j] : &passThrough;
        const auto join = [] (Double2 a, Double2 b) { return __builtin_shufflevector (a, b, 0, 1, 2, 3); };
        const Coefficients c[2] = { { join (f[0]->b0, f[1]->b0), join (f[0]->b1, f[1]->b1), join (f[0]->b2, f[1]->b2),
                                      join (f[0]->a1, f[1]->a1), join (f[0]->a2, f[1]->a2) },
                                    { join (f[2]->b0, f[3]->b0), join (f[2]->b1, f[3]->b1), join (f[2]->b2, f[3]->b2),
                                      join (f[2]->a1, f[3]->a1), join (f[2]->a2, f[3]->a2) } };
        Double4 z1[2] = { join (f[0]->z1, f[1]->z1), join (f[2]->z1, f[3]->z1) };
        Double4 z2[2] = { join (f[0]->z2, f[1]->z2), join (f[2]->z2, f[3]->z2) };
        Float4 y[2] {};

        // Step m takes sample m into the first filter and gives sample m - 3 out of the last.
        const auto stepAt = [&] (int m, bool partial, bool emits) {
            const Float4 in = m < count ? load<Float4> (data + m) : Float4 {};
            const Float4 x0 = __builtin_shufflevector (in, y[0], 0, 1, 4, 5);
            const Float4 x1 = __builtin_shufflevector (y[0], y[1], 2, 3, 4, 5);
            const Double4 kept1[2] = { z1[0], z1[1] }, kept2[2] = { z2[0], z2[1] };
            y[0] = step (c[0], z1[0], z2[0], x0);
            y[1] = step (c[1], z1[1], z2[1], x1);
            if (partial)
                for (int h = 0; h < 2; ++h)
                {
                    const auto running = [m, count] (int j) { return m - j >= 0 && m - j < count ? -1LL : 0LL; };
                    const Int4x64 on { running (2 * h), running (2 * h), running (2 * h + 1), running (2 * h + 1) };
                    z1[h] = on ? z1[h] : kept1[h];
                    z2[h] = on ? z2[h] : kept2[h];
                }
            if (emits)
                storePair (data + m - 3, __builtin_shufflevector (y[1], y[1], 2, 3, 2, 3));
        };
        int m = 0;
        for (; m < std::min (3, count); ++m)
            stepAt (m, true, false);
        for (; m < count; ++m)
            stepAt (m, false, true);
        for (; m < count + 3; ++m)
            stepAt (m, true, m >= 3);

        for (int j = 0; j < 4; ++j)
        {
            const Double4 a = z1[j / 2], b = z2[j / 2];
            if (chain[j] == nullptr)
                continue;
            f[j]->z1 = j % 2 == 0 ? __builtin_shufflevector (a, a, 0, 1) : __builtin_shufflevector (a, a, 2, 3);
            f[j]->z2 = j % 2 == 0 ? __builtin_shufflevector (b, b, 0, 1) : __builtin_shufflevector (b, b, 2, 3);
        }
    }
};

// The shaper memory at rest: the bias and the antiderivative there.
const double restingIntegral[2] = { pairmath::tanhIntegral (splat (voicingBias[0]))[0],
                                    pairmath::tanhIntegral (splat (voicingBias[1]))[0] };

} // namespace

void Amplifier::prepare (double rate)
{
    sampleRate = rate;
    maxLatencySamples = 0;
    for (int k = 0; k < numInstances; ++k)
    {
        auto& instance = instances[(size_t) k];
        instance.factor = 1 << k;
        instance.oversampler.prepare (k, maxChunk);
        // The shaper's antiderivative form delays by half a sample at the instance rate.
        instance.latency = 0.5 / instance.factor + (double) instance.oversampler.latencyInSamples();
        maxLatencySamples = std::max (maxLatencySamples, (int) std::ceil (instance.latency) + 1);
    }
    for (auto& instance : instances)
    {
        for (auto& line : instance.align)
            line.resize (maxLatencySamples + 16);
        instance.alignTap.set (instance.align[0], maxLatencySamples - instance.latency);
    }
    // Enough recent input for an instance's filters to settle and its alignment line to fill.
    for (auto& line : history)
        line.resize (std::min (2 * maxLatencySamples + 16, maxChunk) + 5);
    reset();
}

void Amplifier::clearInstance (Instance& instance)
{
    instance.oversampler.reset();
    for (auto& voicing : instance.filters)
        for (auto& f : voicing)
            f.clear();
    for (auto& line : instance.align)
        line.clear();
    for (int v = 0; v < 2; ++v)
    {
        instance.sagEnv[v] = 0.0f;
        instance.adaaInput[v] = splat (voicingBias[v]);
        instance.adaaIntegral[v] = pairmath::tanhIntegral (splat (voicingBias[v]));
    }
    instance.quiet = false;
    instance.silentRun = 0;
}

bool Amplifier::atRest (const Instance& instance, int n) const noexcept
{
    // Silence in puts each shaper at its bias, where it gives exactly zero; then zero filter
    // states and sag envelopes stay zero, and so does everything after them.
    for (int v = 0; v < 2; ++v)
    {
        if (instance.sagEnv[v] != 0.0f)
            return false;
        for (int ch = 0; ch < 2; ++ch)
            if (instance.adaaInput[v][ch] != voicingBias[v] || instance.adaaIntegral[v][ch] != restingIntegral[v])
                return false;
        for (const auto& f : instance.filters[v])
            if (! f.settledAtZero())
                return false;
    }
    const float* const io[2] = { instance.io[0], instance.io[1] };
    return allZero (io[0], io[1], n) && instance.oversampler.settledAtZero (io, n);
}

void Amplifier::reset()
{
    for (auto& instance : instances)
        clearInstance (instance);
    for (auto& line : history)
        line.clear();
}

void Amplifier::startAt (int factorIndex)
{
    weightsSettled = false;
    selected = std::clamp (factorIndex, 0, numInstances - 1);
    for (int k = 0; k < numInstances; ++k)
    {
        weights[k] = k == selected ? 1.0f : 0.0f;
        primed[k] = false;
    }
}

void Amplifier::designFilters (Instance& instance, const ChunkGains& gains)
{
    const double rate = sampleRate * instance.factor;
    auto& cleanFilters = instance.filters[clean];
    auto& driveFilters = instance.filters[drive];

    cleanFilters[inputHighPass].set (Biquad::HighPass, rate, 45.0, butterworthQ, 0.0);
    driveFilters[inputHighPass].set (Biquad::HighPass, rate, 85.0, butterworthQ, 0.0);
    driveFilters[driveLowPass].set (Biquad::LowPass, rate, 7000.0, butterworthQ, 0.0);

    // The rest of the chain is the same in both voicings: a DC blocker after the shaper, the
    // tone stack (5 is flat, +-12 dB; presence +-8 dB), a top end low-pass and a last DC blocker.
    const auto toneDb = [] (float knob, double dbPerStep) { return (double) (knob - 5.0f) * dbPerStep; };
    cleanFilters[dcBlock].set (Biquad::HighPass, rate, 10.0, butterworthQ, 0.0);
    cleanFilters[bass].set (Biquad::LowShelf, rate, 120.0, butterworthQ, toneDb (gains.bass, 2.4));
    cleanFilters[middle].set (Biquad::Peak, rate, 750.0, peakQ, toneDb (gains.middle, 2.4));
    cleanFilters[treble].set (Biquad::HighShelf, rate, 3200.0, butterworthQ, toneDb (gains.treble, 2.4));
    cleanFilters[presence].set (Biquad::HighShelf, rate, 4500.0, butterworthQ, toneDb (gains.presence, 1.6));
    cleanFilters[topLowPass].set (Biquad::LowPass, rate, 18000.0, butterworthQ, 0.0);
    cleanFilters[outputHighPass].set (Biquad::HighPass, rate, 10.0, butterworthQ, 0.0);
    for (int index = dcBlock; index < numFilters; ++index)
        driveFilters[index].copyCoefficients (cleanFilters[index]);
}

void Amplifier::process (const float (&gated)[2][maxChunk], const ChunkParameters& p)
{
    const int n = p.numSamples;
    selected = std::clamp (p.rawChoice (param::engineOversampling), 0, numInstances - 1);

    ChunkGains gains {};
    const float gainLast = p.last[param::ampGain], gainNew = p.current[param::ampGain];
    gains.preLast[clean] = decibelsToGain (2.4f * gainLast - 6.0f);
    gains.preNew[clean] = decibelsToGain (2.4f * gainNew - 6.0f);
    gains.preLast[drive] = decibelsToGain (3.6f * gainLast + 6.0f);
    gains.preNew[drive] = decibelsToGain (3.6f * gainNew + 6.0f);
    gains.masterLast = p.lastGain[param::ampMaster];
    gains.masterNew = p.currentGain[param::ampMaster];
    gains.channelLast = p.last[param::ampChannel];
    gains.channelNew = p.current[param::ampChannel];
    gains.bass = p.value (param::ampBass);
    gains.middle = p.value (param::ampMiddle);
    gains.treble = p.value (param::ampTreble);
    gains.presence = p.value (param::ampPresence);
    // By the same tanh as the samples, so that silence cancels exactly.
    gains.innerTanhOffset = (float) pairmath::tanh (splat ((double) -0.06f))[0];

    idle = p.zeroThroughout (param::ampEnabled);
    // Every running instance takes the same input (none runs while the amplifier is left out).
    const bool silentIn = ! idle && allZero (gated[0], gated[1], n);
    for (int k = 0; k < numInstances; ++k)
    {
        running[k] = ! idle && (k == selected || weights[k] > 0.0f);
        if (! running[k])
        {
            primed[k] = false;
            continue;
        }
        auto& instance = instances[(size_t) k];
        if (! primed[k])
        {
            clearInstance (instance);
            warmUp (instance, gains);
            primed[k] = true;
        }
        // An instance at rest stays at rest through silence: its output is silence.
        if (instance.quiet && silentIn)
        {
            for (auto& channel : instance.io)
                std::fill (channel, channel + n, 0.0f);
            instance.silentRun = std::min (instance.silentRun + n, 1 << 30);
            continue;
        }
        run (instance, gated, n, gains);
        instance.quiet = p.mayRest && silentIn && atRest (instance, n);
        instance.silentRun = instance.quiet ? std::min (instance.silentRun + n, 1 << 30) : 0;
    }

    for (int i = 0; i < n; ++i)
    {
        history[0].write (gated[0][i]);
        history[1].write (gated[1][i]);
    }
}

void Amplifier::warmUp (Instance& instance, const ChunkGains& gains)
{
    // A cleared instance would deliver silence for its first maxLatency samples and then the
    // signal all at once, a step under the crossfade. Running it first over the recent input
    // fills its filters and its alignment line, so it joins the crossfade as if it had been running.
    float recent[2][maxChunk];
    const int length = history[0].size() - 5;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            recent[ch][i] = history[ch].read (length - 1 - i);
    run (instance, recent, length, gains);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            instance.align[ch].write (instance.io[ch][i]);
}

void Amplifier::run (Instance& instance, const float (&gated)[2][maxChunk], int n, const ChunkGains& gains)
{
    const float* const in[2] = { gated[0], gated[1] };
    float* const io[2] = { instance.io[0], instance.io[1] };
    auto& oversampler = instance.oversampler;
    oversampler.processUp (in, n);
    const int numUp = n * oversampler.factor();
    float* const upChannels[2] = { oversampler.oversampled (0), oversampler.oversampled (1) };
    float* const driveChannels[2] = { driveOut[0], driveOut[1] };

    designFilters (instance, gains);

    // A voicing whose share is exactly 0 over the whole chunk does not run at all.
    const bool driveIdle = gains.channelLast == 0.0f && gains.channelNew == 0.0f;
    const bool cleanIdle = gains.channelLast == 1.0f && gains.channelNew == 1.0f;
    if (driveIdle)
        runVoicing (instance, clean, upChannels, upChannels, numUp, gains);
    else if (cleanIdle)
        runVoicing (instance, drive, upChannels, upChannels, numUp, gains);
    else
    {
        runVoicing (instance, drive, upChannels, driveChannels, numUp, gains);
        runVoicing (instance, clean, upChannels, upChannels, numUp, gains);
        for (int u = 0; u < numUp; ++u)
        {
            const float c = gains.channelLast + (gains.channelNew - gains.channelLast) * ((float) (u + 1) / (float) numUp);
            for (int ch = 0; ch < 2; ++ch)
                upChannels[ch][u] += (driveChannels[ch][u] - upChannels[ch][u]) * c;
        }
    }

    oversampler.processDown (io, n);
}

void Amplifier::runVoicing (Instance& instance, int voicing, const float* const* in, float* const* out, int numSamples,
                            const ChunkGains& gains)
{
    if (wide::available())
        runVoicingWide (instance, voicing, in, out, numSamples, gains);
    else
        runVoicingBaseline (instance, voicing, in, out, numSamples, gains);
}

FENWA_WIDE FENWA_KERNEL_WRAPPER void Amplifier::runVoicingWide (Instance& instance, int voicing, const float* const* in, float* const* out,
                                           int numSamples, const ChunkGains& gains)
{
    runVoicingBody<QuadForm> (instance, voicing, in, out, numSamples, gains);
}

FENWA_KERNEL_WRAPPER void Amplifier::runVoicingBaseline (Instance& instance, int voicing, const float* const* in, float* const* out,
                                                         int numSamples, const ChunkGains& gains)
{
    runVoicingBody<PairForm> (instance, voicing, in, out, numSamples, gains);
}

template <typename Form>
inline void Amplifier::runVoicingBody (Instance& instance, int voicing, const float* const* in, float* const* out,
                                                  int numSamples, const ChunkGains& gains)
{
    using Doubles = typename Form::Doubles;
    using Floats = typename Form::Floats;
    constexpr int lanes = Form::lanes;

    for (int u = 0; u < numSamples; u += 4)
        store (position + u, __builtin_convertvector ((Int4 { u + 1, u + 2, u + 3, u + 4 }), Float4) / (float) numSamples);

    // The samples in which this voicing has a share; in the others it contributes nothing and
    // keeps its state, so running the rest in order is the same as skipping those. A steady
    // share (run() calls only a voicing that has one) runs them all.
    const bool everySample = gains.channelLast == gains.channelNew;
    int count = numSamples;
    if (! everySample)
    {
        count = 0;
        for (int u = 0; u < numSamples; ++u)
        {
            const float c = gains.channelLast + (gains.channelNew - gains.channelLast) * position[u];
            if (voicing == clean ? c == 1.0f : c == 0.0f)
                out[0][u] = out[1][u] = 0.0f;
            else
            {
                active[count] = u;
                activePosition[count++] = position[u];
            }
        }
        if (count == 0)
            return;
    }
    const float* const at = everySample ? position : activePosition;

    // Each step runs over the whole block before the next, so that the processor overlaps
    // consecutive samples instead of waiting on one sample's long chain of filters and shapers;
    // the shapers, free of recursion, take `lanes` values at once. `work` holds a left/right
    // pair per sample; flat, the values of consecutive samples make the shapers' vectors.
    float* const flat = reinterpret_cast<float*> (work);
    const int groups = (2 * count + lanes - 1) / lanes;
    if (everySample)
        for (int u = 0; u < count; u += 4)
        {
            const Float4 left = load<Float4> (in[0] + u), right = load<Float4> (in[1] + u);
            store (flat + 2 * u, __builtin_shufflevector (left, right, 0, 4, 1, 5));
            store (flat + 2 * u + 4, __builtin_shufflevector (left, right, 2, 6, 3, 7));
        }
    else
        for (int m = 0; m < count; ++m)
            work[m] = Float2 { in[0][active[m]], in[1][active[m]] };

    auto& f = instance.filters[voicing];
    runFilter (f[inputHighPass], work, count);
    work[count] = work[count - 1];  // a harmless second sample for the last group of an odd count

    // tanh with first-order antiderivative anti-aliasing: the mean of tanh over the segment from
    // the previous input to this one. Where neighbours (nearly) coincide the quotient would lose
    // its digits, so tanh of the midpoint stands in. The inputs and their antiderivatives are
    // laid out after the pair that came before the block, so the previous sample of each value
    // is two values back.
    const float preLast = gains.preLast[voicing], preStep = gains.preNew[voicing] - preLast;
    const double bias = voicingBias[voicing];
    const float biasTanh = voicingBiasTanh[voicing];
    double* const x = shaperInput + 4;
    double* const integral = shaperIntegral + 4;
    for (int ch = 0; ch < 2; ++ch)
    {
        x[ch - 2] = instance.adaaInput[voicing][ch];
        integral[ch - 2] = instance.adaaIntegral[voicing][ch];
    }
    for (int g = 0; g < groups; ++g)
    {
        const int v = lanes * g;
        const Floats driven = load<Floats> (flat + v) * (preLast + preStep * Form::perSample (at + v / 2));
        const Doubles xg = Form::toDoubles (driven) + bias;
        store (x + v, xg);
        store (integral + v, pairmath::tanhIntegral (xg));
    }
    for (int g = 0; g < groups; ++g)
    {
        const int v = lanes * g;
        const Doubles xg = load<Doubles> (x + v), previous = load<Doubles> (x + v - 2);
        const Doubles dx = xg - previous;
        const auto apart = pairmath::abs (dx) > 1.0e-5;
        Doubles o = (load<Doubles> (integral + v) - load<Doubles> (integral + v - 2)) / (apart ? dx : pairmath::broadcast<Doubles> (1.0));
        if (! Form::all (apart))
            o = apart ? o : pairmath::tanh ((previous + xg) / 2.0);
        store (flat + v, Form::toFloats (o) - biasTanh);
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        instance.adaaInput[voicing][ch] = x[2 * count - 2 + ch];
        instance.adaaIntegral[voicing][ch] = integral[2 * count - 2 + ch];
    }

    if (voicing == clean)
    {
        for (int g = 0; g < groups; ++g)
            store (flat + lanes * g, load<Floats> (flat + lanes * g) / 1.5f);
    }
    else
    {
        // The drive voicing clips a second time after a low-pass, with its own small offset.
        runFilter (f[driveLowPass], work, count);
        work[count] = work[count - 1];
        for (int g = 0; g < groups; ++g)
        {
            const Floats w = load<Floats> (flat + lanes * g);
            const Doubles t = pairmath::tanh (Form::toDoubles (2.5f * w - 0.06f));
            store (flat + lanes * g, (Form::toFloats (t) - gains.innerTanhOffset) / 2.5f);
        }
    }

    StereoBiquad* const toneStack[4] = { &f[dcBlock], &f[bass], &f[middle], &f[treble] };
    Form::runChain (toneStack, work, count);

    // Power-supply sag: the louder the stage, the softer and earlier the final clipping. The
    // envelope is the only recursion; its gain and the clipping run over the block after it.
    const double rate = sampleRate * instance.factor;
    const float sagRise = onePoleCoefficient (0.02, rate), sagFall = onePoleCoefficient (0.15, rate);
    const float masterLast = gains.masterLast, masterStep = gains.masterNew - gains.masterLast;
    work[count] = work[count - 1];
    for (int m = 0; m < count; m += 2)
    {
        // Two samples: the master gain, then the louder channel's square of each.
        const Float4 gain = load<Float4> (at + m);
        const Float4 r = load<Float4> (flat + 2 * m) * (masterLast + masterStep * __builtin_shufflevector (gain, gain, 0, 0, 1, 1));
        store (flat + 2 * m, r);
        const Float4 square = r * r, swapped = __builtin_shufflevector (square, square, 1, 0, 3, 2);
        const Float4 louder = square < swapped ? swapped : square;
        sagGain[m] = louder[0];
        sagGain[m + 1] = louder[2];
    }
    float sag = instance.sagEnv[voicing];
    for (int m = 0; m < count; ++m)
    {
        const float level = sagGain[m];
        const float e = level > sag ? sagRise : sagFall;
        sag = sag * e + level * (1.0f - e);
        sagGain[m] = sag;
    }
    instance.sagEnv[voicing] = sag;
    for (int m = 0; m < count; m += 4)
    {
        const Float4 root = squareRoots (load<Float4> (sagGain + m));
        const Float4 two = Float4 {} + 2.0f;
        store (sagGain + m, 1.2f / (1.0f + 0.15f * (two < root ? two : root)));
    }
    for (int g = 0; g < groups; ++g)
    {
        const int v = lanes * g;
        const Floats r = load<Floats> (flat + v) * Form::perSample (sagGain + v / 2);
        const Doubles t = pairmath::tanh (Form::toDoubles (r));
        store (flat + v, Form::toFloats (t) / 1.2f);
    }

    StereoBiquad* const finish[4] = { &f[presence], &f[topLowPass], &f[outputHighPass], nullptr };
    Form::runChain (finish, work, count);
    if (everySample)
        for (int u = 0; u < count; u += 4)
        {
            const Float4 first = load<Float4> (flat + 2 * u), second = load<Float4> (flat + 2 * u + 4);
            store (out[0] + u, __builtin_shufflevector (first, second, 0, 2, 4, 6));
            store (out[1] + u, __builtin_shufflevector (first, second, 1, 3, 5, 7));
        }
    else
        for (int m = 0; m < count; ++m)
        {
            out[0][active[m]] = work[m][0];
            out[1][active[m]] = work[m][1];
        }
}

void Amplifier::stepWeights (const ChunkParameters& p)
{
    // All the weight on the selected instance is where the steps leave it.
    if (weights[selected] == 1.0f && weightsSettled)
        return;
    // A change of factor crossfades over 100 ms; the weights always sum to 1.
    const float step = (float) (1.0 / (0.1 * p.sampleRate));
    float sum = 0.0f;
    for (int k = 0; k < numInstances; ++k)
    {
        weights[k] = k == selected ? std::min (weights[k] + step, 1.0f) : std::max (weights[k] - step, 0.0f);
        sum += weights[k];
    }
    for (auto& w : weights)
        w /= sum;
    weightsSettled = true;
    for (int k = 0; k < numInstances; ++k)
        weightsSettled = weightsSettled && (k == selected ? weights[k] == 1.0f : weights[k] == 0.0f);
}

void Amplifier::stepWeights (const ChunkParameters& p, int steps)
{
    for (int i = 0; i < steps && ! (weights[selected] == 1.0f && weightsSettled); ++i)
        stepWeights (p);
}

bool Amplifier::silentOutput (int n) const noexcept
{
    if (idle)
        return true;
    for (int k = 0; k < numInstances; ++k)
        if (running[k])
        {
            const auto& instance = instances[(size_t) k];
            // This chunk's output is silence, and so is everything its alignment lines hold.
            if (instance.silentRun < n + std::max (instance.align[0].filled, instance.align[1].filled))
                return false;
        }
    return true;
}

void Amplifier::skipSilentChunk (int n) noexcept
{
    for (int k = 0; k < numInstances; ++k)
        if (running[k] && ! idle)
            for (auto& line : instances[(size_t) k].align)
                line.skipZeros (n);
}

float Amplifier::mix (int channel, int i, float dryAligned, float t, const ChunkParameters& p)
{
    float amp = 0.0f;
    for (int k = 0; k < numInstances; ++k)
    {
        if (! running[k])
            continue;
        auto& instance = instances[(size_t) k];
        auto& line = instance.align[channel];
        line.write (instance.io[channel][i]);
        amp += instance.alignTap.read (line) * weights[k];
    }

    const float blend = p.ramp (param::ampBlend, t) * 0.01f;
    const float level = p.rampGain (param::ampLevel, t);
    const float mixed = (dryAligned + (amp - dryAligned) * blend) * level;
    return dryAligned + (mixed - dryAligned) * p.ramp (param::ampEnabled, t);
}
} // namespace fenwa

namespace fenwa
{
void Amplifier::readAligned (Instance& instance, int channel, float* out, int n)
{
    // What alignTap.read gives after each of the chunk's writes: the line's history before the
    // chunk (silence where nothing was written since the clear) followed by the chunk, laid out
    // in one run, so that every read is plain indexing.
    auto& line = instance.align[channel];
    const RingTap& tap = instance.alignTap;
    const int before = tap.age + 3;
    const int size = line.size();
    for (int j = 0; j < before; ++j)
    {
        const int age = before - 1 - j;
        int index = line.writePos - 1 - age;
        index = index < 0 ? index + size : index;
        linear[j] = age < line.filled ? line.buffer[(size_t) index] : 0.0f;
    }
    const float* const chunk = instance.io[channel];
    std::copy (chunk, chunk + n, linear + before);
    line.writeBlock (chunk, n);

    if (tap.exact)
    {
        std::copy (linear + before - tap.age, linear + before - tap.age + n, out);
        return;
    }
    // The taps aged age + 2 .. age - 1; one newer than the newest sample reads as silence.
    const float* const s = linear + before - tap.age - 2;
    const Double2 w0 = splat (tap.weight[0]), w1 = splat (tap.weight[1]), w2 = splat (tap.weight[2]);
    const Double2 w3 = splat (tap.age >= 1 ? tap.weight[3] : 0.0);
    int i = 0;
    for (; i + 1 < n; i += 2)
    {
        // Two reads at once, each lane summing in the order of the single read.
        const auto tapsFrom = [s, i] (int k) { return widenFirstPair (load<pairmath::Float4> (s + i + k)); };
        const Double2 y = tapsFrom (0) * w0 + tapsFrom (1) * w1 + tapsFrom (2) * w2 + tapsFrom (3) * w3;
        store (out + i, narrow (y));
    }
    if (i < n)
        out[i] = (float) (s[i] * w0[0] + s[i + 1] * w1[0] + s[i + 2] * w2[0] + s[i + 3] * w3[0]);
}

void Amplifier::mixChunk (float (&wet)[2][maxChunk], const ChunkParameters& p)
{
    const int n = p.numSamples;
    const bool steady = weights[selected] == 1.0f && weightsSettled;
    if (idle || steady)
        stepWeights (p, n);
    else
        for (int i = 0; i < n; ++i)
        {
            stepWeights (p);
            for (int k = 0; k < numInstances; ++k)
                weightAt[k][i] = weights[k];
        }
    if (idle)
        return;

    // Four samples at a time; the arrays hold whole groups of four, the last group's extra
    // samples being left unused.
    using pairmath::Float4;
    const auto positions = [n] (int i) { return __builtin_convertvector ((Int4 { i + 1, i + 2, i + 3, i + 4 }), Float4) / (float) n; };
    const float blendLast = p.last[param::ampBlend], blendStep = p.current[param::ampBlend] - blendLast;
    const float levelLast = p.lastGain[param::ampLevel], levelStep = p.currentGain[param::ampLevel] - levelLast;
    const float onLast = p.last[param::ampEnabled], onStep = p.current[param::ampEnabled] - onLast;
    for (int ch = 0; ch < 2; ++ch)
    {
        std::fill (ampSum, ampSum + ((n + 3) & ~3), 0.0f);
        for (int k = 0; k < numInstances; ++k)
        {
            if (! running[k])
                continue;
            readAligned (instances[(size_t) k], ch, tapped, n);
            for (int i = 0; i < n; i += 4)
            {
                const Float4 w = steady ? Float4 {} + weights[k] : load<Float4> (weightAt[k] + i);
                store (ampSum + i, load<Float4> (ampSum + i) + load<Float4> (tapped + i) * w);
            }
        }

        // The mix as mix() computes it, into the last group's spare samples too, then copied.
        float* const y = wet[ch];
        for (int i = 0; i < n; i += 4)
        {
            const Float4 t = positions (i);
            const Float4 dry = load<Float4> (y + i);
            const Float4 blend = (blendLast + blendStep * t) * 0.01f;
            const Float4 mixed = (dry + (load<Float4> (ampSum + i) - dry) * blend) * (levelLast + levelStep * t);
            store (tapped + i, dry + (mixed - dry) * (onLast + onStep * t));
        }
        std::copy (tapped, tapped + n, y);
    }
}
} // namespace fenwa
