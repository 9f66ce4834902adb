#include "engine/HalfBandOversampler.h"

#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenwa
{
namespace
{
// 32-byte vectors pass only between always-inlined helpers, never through a real call, so the
// ABI that GCC warns about for baseline code is never used.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef float Float4 __attribute__ ((vector_size (16)));
typedef float Float8 __attribute__ ((vector_size (32)));
typedef int Int4 __attribute__ ((vector_size (16)));
typedef int Int8 __attribute__ ((vector_size (32)));

// Samples read past the end of a block by the last, partly used vector of a kernel.
constexpr int readPastBlock = 16;

// Outputs of both channels summed together: eight accumulators, as many as leave registers free.
constexpr int vectorsPerGroup = 4;

template <typename Vec>
constexpr int lanes = (int) (sizeof (Vec) / sizeof (float));

using wide::load;
using wide::store;

// even[0], odd[0], even[1], odd[1], ... into out.
FENWA_KERNEL_BODY void storeInterleaved (float* out, Float4 even, Float4 odd) noexcept
{
    store (out, __builtin_shufflevector (even, odd, 0, 4, 1, 5));
    store (out + 4, __builtin_shufflevector (even, odd, 2, 6, 3, 7));
}

FENWA_KERNEL_BODY void storeInterleaved (float* out, Float8 even, Float8 odd) noexcept
{
    store (out, __builtin_shufflevector (even, odd, 0, 8, 1, 9, 2, 10, 3, 11));
    store (out + 8, __builtin_shufflevector (even, odd, 4, 12, 5, 13, 6, 14, 7, 15));
}

// The even and the odd samples of in[0 .. 2 lanes).
FENWA_KERNEL_BODY void loadDeinterleaved (const float* in, Float4& even, Float4& odd) noexcept
{
    const auto a = load<Float4> (in), b = load<Float4> (in + 4);
    even = __builtin_shufflevector (a, b, 0, 2, 4, 6);
    odd = __builtin_shufflevector (a, b, 1, 3, 5, 7);
}

FENWA_KERNEL_BODY void loadDeinterleaved (const float* in, Float8& even, Float8& odd) noexcept
{
    // In each 128-bit half first (one instruction), then the halves' middle pairs swapped.
    const auto a = load<Float8> (in), b = load<Float8> (in + 8);
    const auto evenByHalf = __builtin_shufflevector (a, b, 0, 2, 8, 10, 4, 6, 12, 14);
    const auto oddByHalf = __builtin_shufflevector (a, b, 1, 3, 9, 11, 5, 7, 13, 15);
    even = __builtin_shufflevector (evenByHalf, evenByHalf, 0, 1, 4, 5, 2, 3, 6, 7);
    odd = __builtin_shufflevector (oddByHalf, oddByHalf, 0, 1, 4, 5, 2, 3, 6, 7);
}

// One tap of a symmetric pair. The baseline form adds the two inputs first, as JUCE's stage does,
// to the same bits. The wide one multiplies and adds each input in one fused step, with the load
// folded in: two instructions instead of three, a difference in the last bits.
FENWA_KERNEL_BODY void addTapPair (Float4& sum, Float4 older, Float4 newer, float tap) noexcept
{
    sum += (older + newer) * tap;
}

FENWA_KERNEL_BODY void addTapPair (Float8& sum, Float8 older, Float8 newer, float tap) noexcept
{
    sum += older * tap;
    sum += newer * tap;
}

// The symmetric half-band sum for `lanes` consecutive outputs of both channels, from
// windows[ch] + offset on: each lane adds (older + newer) x tap in the order of JUCE's stage.
template <typename Vec, int vectors>
struct PairSums
{
    Vec sum[2][(size_t) vectors];

    FENWA_KERNEL_BODY PairSums (const float* const* windows, int offset, int half, const float* taps, int numTaps) noexcept
    {
#pragma GCC unroll 2
        for (int ch = 0; ch < 2; ++ch)
#pragma GCC unroll 4
            for (int v = 0; v < vectors; ++v)
                sum[ch][v] = Vec {};
        const float* w0 = windows[0] + offset;
        const float* w1 = windows[1] + offset;
#pragma GCC unroll 2
        for (int m = 0; m < numTaps; ++m)
        {
            const float tap = taps[m];
#pragma GCC unroll 4
            for (int v = 0; v < vectors; ++v)
            {
                const int older = v * lanes<Vec> + m, newer = v * lanes<Vec> + half - m;
                addTapPair (sum[0][v], load<Vec> (w0 + older), load<Vec> (w0 + newer), tap);
                addTapPair (sum[1][v], load<Vec> (w1 + older), load<Vec> (w1 + newer), tap);
            }
        }
    }
};

// Output 2i is the symmetric sum over the window ending at input sample i; output 2i + 1 is
// the centre tap alone, (half - 1) / 2 samples back. The taps hold the factor 2 of the stuffed
// zeros (exact: a power of two).
template <typename Vec>
FENWA_KERNEL_BODY void upsampleBody (const float* const* windowsIn, int half, const float* taps, int numTaps, float centre,
                                     float* const* outIn, int n) noexcept
{
    constexpr int width = lanes<Vec>, vectors = vectorsPerGroup;
    // Local copies of the pointers: the stores below could otherwise change them, for all the
    // compiler knows, and it would load them again after each one.
    const float* const windows[2] = { windowsIn[0], windowsIn[1] };
    float* const out[2] = { outIn[0], outIn[1] };
    const int centreOffset = (half + 1) / 2;
    int i = 0;
    for (; i + vectors * width <= n; i += vectors * width)
    {
        const PairSums<Vec, vectors> even (windows, i, half, taps, numTaps);
#pragma GCC unroll 2
        for (int ch = 0; ch < 2; ++ch)
#pragma GCC unroll 4
            for (int v = 0; v < vectors; ++v)
                storeInterleaved (out[ch] + 2 * (i + v * width), even.sum[ch][v],
                                  load<Vec> (windows[ch] + i + v * width + centreOffset) * centre);
    }
    // The rest one vector at a time, the last one partly used: every output is computed the
    // same way, whatever the block size.
    for (; i < n; i += width)
    {
        const PairSums<Vec, 1> even (windows, i, half, taps, numTaps);
        for (int ch = 0; ch < 2; ++ch)
        {
            const Vec odd = load<Vec> (windows[ch] + i + centreOffset) * centre;
            if (i + width <= n)
                storeInterleaved (out[ch] + 2 * i, even.sum[ch][0], odd);
            else
            {
                float both[(size_t) (2 * width)];
                storeInterleaved (both, even.sum[ch][0], odd);
                std::copy (both, both + 2 * (n - i), out[ch] + 2 * i);
            }
        }
    }
}

// Splits the 2n samples of in into the even and the odd ones, then output i is the symmetric
// sum over the even input samples plus the odd input sample from half / 2 + 1 samples back
// times the centre tap.
template <typename Vec>
FENWA_KERNEL_BODY void downsampleBody (const float* const* in, float* const* even, float* const* odd,
                                       const float* const* windowsIn, const float* const* delayedOddIn, int half,
                                       const float* taps, int numTaps, float centre, float* const* outIn, int n) noexcept
{
    constexpr int width = lanes<Vec>, vectors = vectorsPerGroup;
    const float* const windows[2] = { windowsIn[0], windowsIn[1] };
    const float* const delayedOdd[2] = { delayedOddIn[0], delayedOddIn[1] };
    float* const out[2] = { outIn[0], outIn[1] };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* from = in[ch];
        float* toEven = even[ch];
        float* toOdd = odd[ch];
        int i = 0;
        for (; i + width <= n; i += width)
        {
            Vec e, o;
            loadDeinterleaved (from + 2 * i, e, o);
            store (toEven + i, e);
            store (toOdd + i, o);
        }
        for (; i < n; ++i)
        {
            toEven[i] = from[2 * i];
            toOdd[i] = from[2 * i + 1];
        }
    }

    int i = 0;
    for (; i + vectors * width <= n; i += vectors * width)
    {
        const PairSums<Vec, vectors> sums (windows, i, half, taps, numTaps);
#pragma GCC unroll 2
        for (int ch = 0; ch < 2; ++ch)
#pragma GCC unroll 4
            for (int v = 0; v < vectors; ++v)
                store (out[ch] + i + v * width, sums.sum[ch][v] + load<Vec> (delayedOdd[ch] + i + v * width) * centre);
    }
    for (; i < n; i += width)
    {
        const PairSums<Vec, 1> sums (windows, i, half, taps, numTaps);
        for (int ch = 0; ch < 2; ++ch)
        {
            const Vec result = sums.sum[ch][0] + load<Vec> (delayedOdd[ch] + i) * centre;
            if (i + width <= n)
                store (out[ch] + i, result);
            else
            {
                float part[(size_t) width];
                store (part, result);
                std::copy (part, part + (n - i), out[ch] + i);
            }
        }
    }
}

FENWA_WIDE void upsampleWide (const float* const* windows, int half, const float* taps, int numTaps, float centre,
                              float* const* out, int n) noexcept
{
    upsampleBody<Float8> (windows, half, taps, numTaps, centre, out, n);
}

void upsampleBaseline (const float* const* windows, int half, const float* taps, int numTaps, float centre,
                       float* const* out, int n) noexcept
{
    upsampleBody<Float4> (windows, half, taps, numTaps, centre, out, n);
}

FENWA_WIDE void downsampleWide (const float* const* in, float* const* even, float* const* odd, const float* const* windows,
                                const float* const* delayedOdd, int half, const float* taps, int numTaps, float centre,
                                float* const* out, int n) noexcept
{
    downsampleBody<Float8> (in, even, odd, windows, delayedOdd, half, taps, numTaps, centre, out, n);
}

void downsampleBaseline (const float* const* in, float* const* even, float* const* odd, const float* const* windows,
                         const float* const* delayedOdd, int half, const float* taps, int numTaps, float centre,
                         float* const* out, int n) noexcept
{
    downsampleBody<Float4> (in, even, odd, windows, delayedOdd, half, taps, numTaps, centre, out, n);
}

// The non-zero taps of a half-band design, times `gain`: every other one from the start up to
// the centre (the filter is symmetric; the rest are zero but the centre).
std::vector<float> outerTaps (const juce::dsp::FIR::Coefficients<float>& design, int half, float gain)
{
    const float* fir = design.getRawCoefficients();
    std::vector<float> taps;
    for (int k = 0; k < half; k += 2)
        taps.push_back (gain * fir[k]);
    return taps;
}
} // namespace

void HalfBandOversampler::History::prepare (int pastSamples, int maxBlock)
{
    past = pastSamples;
    data.assign ((size_t) (past + maxBlock + readPastBlock), 0.0f);
}

void HalfBandOversampler::History::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
}

void HalfBandOversampler::History::keepTail (int n) noexcept
{
    std::memmove (data.data(), data.data() + n, (size_t) past * sizeof (float));
}

bool HalfBandOversampler::History::holdsOnlyZeros() const noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < past; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, data.data() + i, sizeof b);
        bits |= b & 0x7fffffffu;
    }
    return bits == 0;
}

void HalfBandOversampler::FractionalDelay::setDelay (float delayInSamples) noexcept
{
    // As juce::dsp::DelayLine<float, Thiran>::setDelay works it out, its whole part moved into
    // the fraction below 0.618.
    int whole = (int) std::floor (delayInSamples);
    float fraction = delayInSamples - (float) whole;
    if (fraction < 0.618f && whole >= 1)
    {
        fraction++;
        whole--;
    }
    jassert (whole == 0);
    alpha = (1 - fraction) / (1 + fraction);
}

void HalfBandOversampler::FractionalDelay::clear() noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        lastInput[ch] = lastOutput[ch] = 0.0f;
}

void HalfBandOversampler::FractionalDelay::process (float* const* io, int n) noexcept
{
    const float a = alpha;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* x = io[ch];
        float previousIn = lastInput[ch], previousOut = lastOutput[ch];
        int i = 0;
        // Two samples a step, so that no register has to be copied from one to the next.
        for (; i + 2 <= n; i += 2)
        {
            const float in0 = x[i], in1 = x[i + 1];
            const float out0 = previousIn + a * (in0 - previousOut);
            previousOut = in0 + a * (in1 - out0);
            previousIn = in1;
            x[i] = out0;
            x[i + 1] = previousOut;
        }
        if (i < n)
        {
            const float in = x[i];
            previousOut = previousIn + a * (in - previousOut);
            previousIn = in;
            x[i] = previousOut;
        }
        lastInput[ch] = previousIn;
        lastOutput[ch] = previousOut;
    }
}

void HalfBandOversampler::prepare (int count, int maxBlock)
{
    stages.clear();
    stages.resize ((size_t) count);
    levels.clear();
    levels.resize ((size_t) count + 1);

    // juce::dsp::Oversampling's maximum-quality settings: the first stage has half the
    // transition width, each further one 10 dB less stopband attenuation.
    float uncompensated = 0.0f;
    for (int s = 0; s < count; ++s)
    {
        auto& stage = stages[(size_t) s];
        const float widthUp = 0.10f * (s == 0 ? 0.5f : 1.0f);
        const float widthDown = 0.12f * (s == 0 ? 0.5f : 1.0f);
        const auto up = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (widthUp, -90.0f + 10.0f * (float) s);
        const auto down = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (widthDown, -75.0f + 10.0f * (float) s);
        // Half-band designs have orders 4k + 2, which this layout relies on.
        jassert (up->getFilterOrder() % 4 == 2 && down->getFilterOrder() % 4 == 2);
        stage.upHalf = (int) up->getFilterOrder() / 2;
        stage.downHalf = (int) down->getFilterOrder() / 2;
        stage.up = outerTaps (*up, stage.upHalf, 2.0f);
        stage.down = outerTaps (*down, stage.downHalf, 1.0f);
        stage.upCentre = 2.0f * up->getRawCoefficients()[stage.upHalf];
        stage.downCentre = down->getRawCoefficients()[stage.downHalf];

        const int inputBlock = maxBlock << s;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            stage.upInput[ch].prepare (stage.upHalf, inputBlock);
            stage.downEven[ch].prepare (stage.downHalf, inputBlock);
            // One sample more than the sums use, so that settledAtZero sees every input of the last output.
            stage.downOdd[ch].prepare (stage.downHalf / 2 + 2, inputBlock);
        }
        const auto stageLatency = static_cast<float> (up->getFilterOrder() + down->getFilterOrder()) * 0.5f;
        uncompensated += stageLatency / static_cast<float> (2 << s);
    }
    for (size_t s = 0; s < levels.size(); ++s)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            levels[s].storage[ch].assign ((size_t) (maxBlock << s), 0.0f);
            levels[s].channel[ch] = levels[s].storage[ch].data();
        }

    // Integer latency: a Thiran all-pass delays the base-rate output to the next whole sample.
    fractionalDelay = 1.0f - (uncompensated - std::floor (uncompensated));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    delay.setDelay (fractionalDelay);
    latency = uncompensated + fractionalDelay;
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            stage.upInput[ch].clear();
            stage.downEven[ch].clear();
            stage.downOdd[ch].clear();
        }
    delay.clear();
}

void HalfBandOversampler::upsample (Stage& stage, float* const* out, int n) noexcept
{
    const float* const windows[2] = { stage.upInput[0].data.data(), stage.upInput[1].data.data() };
    if (wide::available())
        upsampleWide (windows, stage.upHalf, stage.up.data(), (int) stage.up.size(), stage.upCentre, out, n);
    else
        upsampleBaseline (windows, stage.upHalf, stage.up.data(), (int) stage.up.size(), stage.upCentre, out, n);
    for (auto& input : stage.upInput)
        input.keepTail (n);
}

void HalfBandOversampler::downsample (Stage& stage, const float* const* in, float* const* out, int n) noexcept
{
    float* const even[2] = { stage.downEven[0].block(), stage.downEven[1].block() };
    float* const odd[2] = { stage.downOdd[0].block(), stage.downOdd[1].block() };
    const float* const windows[2] = { stage.downEven[0].data.data(), stage.downEven[1].data.data() };
    const float* const delayedOdd[2] = { stage.downOdd[0].data.data() + 1, stage.downOdd[1].data.data() + 1 };
    if (wide::available())
        downsampleWide (in, even, odd, windows, delayedOdd, stage.downHalf, stage.down.data(), (int) stage.down.size(),
                        stage.downCentre, out, n);
    else
        downsampleBaseline (in, even, odd, windows, delayedOdd, stage.downHalf, stage.down.data(), (int) stage.down.size(),
                            stage.downCentre, out, n);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        stage.downEven[ch].keepTail (n);
        stage.downOdd[ch].keepTail (n);
    }
}

bool HalfBandOversampler::settledAtZero (const float* const* lastOutput, int n) const noexcept
{
    // Zeros in every history make the filters' next outputs zero, and an all-pass whose last
    // input and output are zero stays at zero.
    for (const auto& stage : stages)
        for (int ch = 0; ch < numChannels; ++ch)
            if (! stage.upInput[ch].holdsOnlyZeros() || ! stage.downEven[ch].holdsOnlyZeros() || ! stage.downOdd[ch].holdsOnlyZeros())
                return false;
    for (int ch = 0; ch < numChannels; ++ch)
        if ((n > 0 && lastOutput[ch][n - 1] != 0.0f) || delay.lastInput[ch] != 0.0f || delay.lastOutput[ch] != 0.0f)
            return false;
    return true;
}

void HalfBandOversampler::processUp (const float* const* input, int n) noexcept
{
    if (stages.empty())
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy (input[ch], input[ch] + n, levels[0].channel[ch]);
        return;
    }
    for (int ch = 0; ch < numChannels; ++ch)
        std::copy (input[ch], input[ch] + n, stages[0].upInput[ch].block());
    // Each stage writes straight into the next one's history.
    for (size_t s = 0; s < stages.size(); ++s)
    {
        const bool last = s + 1 == stages.size();
        float* const out[2] = { last ? levels.back().channel[0] : stages[s + 1].upInput[0].block(),
                                last ? levels.back().channel[1] : stages[s + 1].upInput[1].block() };
        upsample (stages[s], out, n << s);
    }
}

void HalfBandOversampler::processDown (float* const* output, int n) noexcept
{
    if (stages.empty())
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy (levels[0].channel[ch], levels[0].channel[ch] + n, output[ch]);
        return;
    }
    for (int s = (int) stages.size() - 1; s >= 0; --s)
    {
        const auto& in = levels[(size_t) s + 1].channel;
        float* const out[2] = { s == 0 ? output[0] : levels[(size_t) s].channel[0], s == 0 ? output[1] : levels[(size_t) s].channel[1] };
        downsample (stages[(size_t) s], in, out, n << s);
    }
    if (fractionalDelay > 0.0f)
        delay.process (output, n);
}
} // namespace fenwa
