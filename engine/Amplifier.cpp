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

FENWA_KERNEL_BODY Double2 widen (Float2 x) noexcept { return __builtin_convertvector (x, Double2); }
FENWA_KERNEL_BODY Float2 narrow (Double2 x) noexcept { return __builtin_convertvector (x, Float2); }

typedef int Int4 __attribute__ ((vector_size (16)));

// Loads and stores of a vector at any position in an array of its elements.
template <typename V, typename T>
FENWA_KERNEL_BODY V load (const T* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V, typename T>
FENWA_KERNEL_BODY void store (T* p, V v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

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
        const bool silentIn = allZero (gated[0], gated[1], n);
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

FENWA_WIDE void Amplifier::runVoicingWide (Instance& instance, int voicing, const float* const* in, float* const* out,
                                           int numSamples, const ChunkGains& gains)
{
    runVoicingBody (instance, voicing, in, out, numSamples, gains);
}

void Amplifier::runVoicingBaseline (Instance& instance, int voicing, const float* const* in, float* const* out,
                                    int numSamples, const ChunkGains& gains)
{
    runVoicingBody (instance, voicing, in, out, numSamples, gains);
}

FENWA_KERNEL_BODY void Amplifier::runVoicingBody (Instance& instance, int voicing, const float* const* in, float* const* out,
                                                  int numSamples, const ChunkGains& gains)
{
    using pairmath::Double4;
    using pairmath::Float4;

    for (int u = 0; u < numSamples; u += 4)
    {
        const Int4 next = Int4 { u + 1, u + 2, u + 3, u + 4 };
        store (position + u, __builtin_convertvector (next, Float4) / (float) numSamples);
    }

    // The samples in which this voicing has a share; in the others it contributes nothing and
    // keeps its state, so running the rest in order is the same as skipping those.
    int count = 0;
    if (gains.channelLast == gains.channelNew)
    {
        // A steady share: run() calls only a voicing that has one.
        for (int u = 0; u < numSamples; ++u)
            active[u] = u;
        count = numSamples;
    }
    else
    {
        for (int u = 0; u < numSamples; ++u)
        {
            const float c = gains.channelLast + (gains.channelNew - gains.channelLast) * position[u];
            if (voicing == clean ? c == 1.0f : c == 0.0f)
                out[0][u] = out[1][u] = 0.0f;
            else
                active[count++] = u;
        }
    }
    if (count == 0)
        return;

    // Each step runs over the whole block before the next, so that the processor overlaps
    // consecutive samples instead of waiting on one sample's long chain of filters and shapers;
    // the shapers, free of recursion, take two samples of the pair (four values) at once.
    // `work` holds a left/right pair per sample; flat, the values of two samples make a Float4.
    float* const flat = reinterpret_cast<float*> (work);
    const int groups = (count + 1) / 2;

    auto& f = instance.filters[voicing];
    const float preLast = gains.preLast[voicing], preNew = gains.preNew[voicing];
    for (int m = 0; m < count; ++m)
    {
        const int u = active[m];
        work[m] = narrow (f[inputHighPass].process (pairOf (in[0][u], in[1][u]))) * (preLast + (preNew - preLast) * position[u]);
    }
    work[count] = work[count - 1];  // an odd count's last group gets a harmless second sample

    // tanh with first-order antiderivative anti-aliasing: the mean of tanh over the segment from
    // the previous input to this one. Where neighbours (nearly) coincide the quotient would lose
    // its digits, so tanh of the midpoint stands in. The inputs and their antiderivatives are
    // laid out after the pair that came before the block, so the previous sample of each value
    // is two values back.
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
        const Double4 xg = __builtin_convertvector (load<Float4> (flat + 4 * g), Double4) + bias;
        store (x + 4 * g, xg);
        store (integral + 4 * g, pairmath::tanhIntegral (xg));
    }
    for (int g = 0; g < groups; ++g)
    {
        const Double4 xg = load<Double4> (x + 4 * g), previous = load<Double4> (x + 4 * g - 2);
        const Double4 dx = xg - previous;
        const auto apart = pairmath::abs (dx) > 1.0e-5;
        Double4 o = (load<Double4> (integral + 4 * g) - load<Double4> (integral + 4 * g - 2)) / (apart ? dx : pairmath::broadcast<Double4> (1.0));
        if ((apart[0] & apart[1] & apart[2] & apart[3]) == 0)
            o = apart ? o : pairmath::tanh ((previous + xg) / 2.0);
        store (flat + 4 * g, __builtin_convertvector (o, Float4) - biasTanh);
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        instance.adaaInput[voicing][ch] = x[2 * count - 2 + ch];
        instance.adaaIntegral[voicing][ch] = integral[2 * count - 2 + ch];
    }

    if (voicing == clean)
    {
        for (int g = 0; g < groups; ++g)
            store (flat + 4 * g, load<Float4> (flat + 4 * g) / 1.5f);
    }
    else
    {
        // The drive voicing clips a second time after a low-pass, with its own small offset.
        for (int m = 0; m < count; ++m)
            work[m] = narrow (f[driveLowPass].process (widen (work[m])));
        for (int g = 0; g < groups; ++g)
        {
            const Float4 w = load<Float4> (flat + 4 * g);
            const Double4 t = pairmath::tanh (__builtin_convertvector (2.5f * w - 0.06f, Double4));
            store (flat + 4 * g, (__builtin_convertvector (t, Float4) - gains.innerTanhOffset) / 2.5f);
        }
    }

    for (int m = 0; m < count; ++m)
    {
        const Double2 toned = f[treble].process (f[middle].process (f[bass].process (f[dcBlock].process (widen (work[m])))));
        work[m] = narrow (toned) * (gains.masterLast + (gains.masterNew - gains.masterLast) * position[active[m]]);
    }

    // Power-supply sag: the louder the stage, the softer and earlier the final clipping. The
    // envelope is the only recursion; its gain and the clipping run over the block after it.
    const double rate = sampleRate * instance.factor;
    const float sagRise = onePoleCoefficient (0.02, rate), sagFall = onePoleCoefficient (0.15, rate);
    float sag = instance.sagEnv[voicing];
    for (int m = 0; m < count; ++m)
    {
        const Float2 r = work[m];
        const float level = std::max (r[0] * r[0], r[1] * r[1]);
        const float e = level > sag ? sagRise : sagFall;
        sag = sag * e + level * (1.0f - e);
        sagGain[m] = sag;
    }
    instance.sagEnv[voicing] = sag;
    for (int m = 0; m < count; m += 4)
    {
        const Float4 root = __builtin_ia32_sqrtps (load<Float4> (sagGain + m));
        const Float4 two = Float4 {} + 2.0f;
        store (sagGain + m, 1.2f / (1.0f + 0.15f * (two < root ? two : root)));
    }
    for (int g = 0; g < groups; ++g)
    {
        const float k0 = sagGain[2 * g], k1 = sagGain[2 * g + 1];
        const Float4 r = load<Float4> (flat + 4 * g) * Float4 { k0, k0, k1, k1 };
        const Double4 t = pairmath::tanh (__builtin_convertvector (r, Double4));
        store (flat + 4 * g, __builtin_convertvector (t, Float4) / 1.2f);
    }

    for (int m = 0; m < count; ++m)
    {
        const Double2 y = f[outputHighPass].process (f[topLowPass].process (f[presence].process (widen (work[m]))));
        out[0][active[m]] = (float) y[0];
        out[1][active[m]] = (float) y[1];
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
        const auto tapsFrom = [s, i] (int k) { return __builtin_ia32_cvtps2pd (load<pairmath::Float4> (s + i + k)); };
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
