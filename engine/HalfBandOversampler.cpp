#include "engine/HalfBandOversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenwa
{
namespace
{
typedef float Float4 __attribute__ ((vector_size (16)));

inline Float4 load (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

// The non-zero taps of a half-band design: every other one from the start up to the centre
// (the filter is symmetric; the rest are zero but the centre).
std::vector<float> outerTaps (const juce::dsp::FIR::Coefficients<float>& design, int half)
{
    const float* fir = design.getRawCoefficients();
    std::vector<float> taps;
    for (int k = 0; k < half; k += 2)
        taps.push_back (fir[k]);
    return taps;
}

// One output of the symmetric half-band sum, in the order JUCE's stage adds it up:
// window[m] is the older and window[half - m] the newer sample of each tap pair.
inline float pairSum (const float* window, int half, const std::vector<float>& taps) noexcept
{
    float out = 0.0f;
    const int numTaps = (int) taps.size();
    for (int m = 0; m < numTaps; ++m)
        out += (window[m] + window[half - m]) * taps[(size_t) m];
    return out;
}

// Four consecutive outputs of the same sum, each lane adding in the same order.
inline Float4 pairSum4 (const float* window, int half, const std::vector<float>& taps) noexcept
{
    Float4 out {};
    const int numTaps = (int) taps.size();
    for (int m = 0; m < numTaps; ++m)
        out += (load (window + m) + load (window + half - m)) * taps[(size_t) m];
    return out;
}
} // namespace

void HalfBandOversampler::History::prepare (int pastSamples, int maxBlock)
{
    past = pastSamples;
    data.assign ((size_t) (past + maxBlock), 0.0f);
}

void HalfBandOversampler::History::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
}

void HalfBandOversampler::History::keepTail (int n) noexcept
{
    std::memmove (data.data(), data.data() + n, (size_t) past * sizeof (float));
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
        stage.up = outerTaps (*up, stage.upHalf);
        stage.down = outerTaps (*down, stage.downHalf);
        stage.upCentre = up->getRawCoefficients()[stage.upHalf];
        stage.downCentre = down->getRawCoefficients()[stage.downHalf];

        const int inputBlock = maxBlock << s;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            stage.upInput[ch].prepare (stage.upHalf, inputBlock);
            stage.downEven[ch].prepare (stage.downHalf, inputBlock);
            stage.downOdd[ch].prepare (stage.downHalf / 2 + 1, inputBlock);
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
    delay.prepare ({ 0.0, (juce::uint32) maxBlock, (juce::uint32) numChannels });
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
    delay.reset();
}

void HalfBandOversampler::upsample (Stage& stage, History& input, float* out, int n) noexcept
{
    // The input, doubled for the zeros stuffed between the samples, is already in input.block().
    // Output 2i is the symmetric sum over the window ending at input sample i; output 2i + 1 is
    // the centre tap alone, (half - 1) / 2 samples back.
    const int half = stage.upHalf;
    const int centreOffset = (half + 1) / 2;
    const float* window = input.data.data();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Float4 even = pairSum4 (window + i, half, stage.up);
        const Float4 odd = load (window + i + centreOffset) * stage.upCentre;
        for (int lane = 0; lane < 4; ++lane)
        {
            out[2 * (i + lane)] = even[lane];
            out[2 * (i + lane) + 1] = odd[lane];
        }
    }
    for (; i < n; ++i)
    {
        out[2 * i] = pairSum (window + i, half, stage.up);
        out[2 * i + 1] = window[i + centreOffset] * stage.upCentre;
    }
    input.keepTail (n);
}

void HalfBandOversampler::downsample (Stage& stage, History& even, History& odd, const float* in, float* out, int n) noexcept
{
    // Output i is the symmetric sum over the even input samples plus the odd input sample from
    // half / 2 + 1 samples back times the centre tap.
    float* e = even.block();
    float* o = odd.block();
    for (int i = 0; i < n; ++i)
    {
        e[i] = in[2 * i];
        o[i] = in[2 * i + 1];
    }
    const int half = stage.downHalf;
    const float* window = even.data.data();
    const float* delayedOdd = odd.data.data();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Float4 sum = pairSum4 (window + i, half, stage.down);
        sum += load (delayedOdd + i) * stage.downCentre;
        std::memcpy (out + i, &sum, sizeof sum);
    }
    for (; i < n; ++i)
        out[i] = pairSum (window + i, half, stage.down) + delayedOdd[i] * stage.downCentre;
    even.keepTail (n);
    odd.keepTail (n);
}

void HalfBandOversampler::processUp (const float* const* input, int n) noexcept
{
    if (stages.empty())
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy (input[ch], input[ch] + n, levels[0].channel[ch]);
        return;
    }
    for (size_t s = 0; s < stages.size(); ++s)
    {
        const int count = n << s;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* in = s == 0 ? input[ch] : levels[s].channel[ch];
            float* doubled = stages[s].upInput[ch].block();
            for (int i = 0; i < count; ++i)
                doubled[i] = 2.0f * in[i];
            upsample (stages[s], stages[s].upInput[ch], levels[s + 1].channel[ch], count);
        }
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
        const int count = n << s;
        auto& stage = stages[(size_t) s];
        for (int ch = 0; ch < numChannels; ++ch)
            downsample (stage, stage.downEven[ch], stage.downOdd[ch], levels[(size_t) s + 1].channel[ch],
                        s == 0 ? output[ch] : levels[(size_t) s].channel[ch], count);
    }
    if (fractionalDelay > 0.0f)
    {
        juce::dsp::AudioBlock<float> block (output, (size_t) numChannels, (size_t) n);
        delay.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}
} // namespace fenwa
