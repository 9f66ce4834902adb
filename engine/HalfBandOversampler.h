#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace fenwa
{
// Stereo 2^k-times oversampling with JUCE's maximum-quality half-band equiripple FIR stages and
// its integer-latency compensation: the coefficients, the latency and every output sample are
// those of juce::dsp::Oversampling<float> (filterHalfBandFIREquiripple, maximum quality, integer
// latency). It runs the same sums in the same order, but polyphase over history buffers instead
// of shifting the filter state every sample, both channels and many outputs at a time. The
// baseline kernels give JUCE's samples bit for bit; the AVX2/FMA ones round each tap's product
// and sum once, a difference of float rounding.
class HalfBandOversampler
{
public:
    static constexpr int numChannels = 2;

    // Allocates: designs the stages and sizes the buffers for blocks of up to maxBlock samples.
    void prepare (int numStages, int maxBlock);
    void reset() noexcept;

    int factor() const noexcept { return 1 << numStages(); }
    int numStages() const noexcept { return (int) stages.size(); }

    // In base-rate samples, as juce::dsp::Oversampling::getLatencyInSamples reports it.
    float latencyInSamples() const noexcept { return latency; }

    // Oversamples n base-rate samples of both channels; the result, n x factor() samples per
    // channel, is in oversampled (channel), to be processed in place.
    void processUp (const float* const* input, int n) noexcept;
    float* oversampled (int channel) noexcept { return levels.back().channel[channel]; }

    // Brings the processed oversampled block of the last processUp back to n base-rate samples.
    void processDown (float* const* output, int n) noexcept;

    // After a processDown that wrote `lastOutput` (n samples): whether zeros in would give zeros
    // out from now on, every memory holding only zeros.
    bool settledAtZero (const float* const* lastOutput, int n) const noexcept;

private:
    // Input history followed by the block, so every filter window is contiguous. The kernels
    // read whole vectors, so a few samples past the longest block are allocated too.
    struct History
    {
        std::vector<float> data;
        int past = 0;  // samples of history kept before the block
        void prepare (int pastSamples, int maxBlock);
        float* block() noexcept { return data.data() + past; }
        void clear() noexcept;
        void keepTail (int n) noexcept;  // after a block of n: its last `past` samples become the history
        bool holdsOnlyZeros() const noexcept;
    };

    struct Stage
    {
        std::vector<float> up, down;   // the taps that the half-band structure leaves non-zero
        float upCentre = 0.0f, downCentre = 0.0f;
        int upHalf = 0, downHalf = 0;  // half the filter orders
        History upInput[numChannels], downEven[numChannels], downOdd[numChannels];
    };

    struct Level
    {
        std::vector<float> storage[numChannels];
        float* channel[numChannels] {};
    };

    // JUCE's Thiran all-pass of the integer-latency compensation, its delay below two samples:
    // y[t] = x[t - 1] + alpha (x[t] - y[t - 1]).
    struct FractionalDelay
    {
        float alpha = 0.0f;
        float lastInput[numChannels] {}, lastOutput[numChannels] {};
        void setDelay (float delayInSamples) noexcept;
        void clear() noexcept;
        void process (float* const* io, int n) noexcept;
    };

    void upsample (Stage& stage, float* const* out, int n) noexcept;
    void downsample (Stage& stage, const float* const* in, float* const* out, int n) noexcept;

    std::vector<Stage> stages;
    std::vector<Level> levels;  // levels[s]: the signal after s up stages (levels[0] unused)
    FractionalDelay delay;
    float fractionalDelay = 0.0f;
    float latency = 0.0f;
};
} // namespace fenwa
