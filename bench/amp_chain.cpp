// CPU cost of the input stage, gate, amplifier and cabinet per second of 48 kHz stereo audio:
// the whole engine with the later stages switched off, and the four stages alone. One iteration processes one second in 512-sample blocks,
// so the reported time per iteration is the CPU time per second of audio.
#include "engine/FenwaEngine.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// A guitar-like test signal: decaying plucked partials every 250 ms over a little hiss, about -12 dBFS.
std::vector<float> guitarLike (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> hiss (0.0f, 0.001f);
    std::vector<float> v ((size_t) n);
    constexpr double pi = 3.14159265358979323846;
    const double notes[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 };
    for (int i = 0; i < n; ++i)
    {
        const int pluck = i / (int) (0.25 * rate);
        const double age = (i % (int) (0.25 * rate)) / rate;
        const double f = notes[pluck % 6];
        double x = 0.0;
        for (int h = 1; h <= 6; ++h)
            x += std::sin (2.0 * pi * f * h * age) / h;
        v[(size_t) i] = (float) (0.25 * x * std::exp (-4.0 * age)) + hiss (rng);
    }
    return v;
}

void ampChain (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    auto engine = std::make_unique<fenwa::FenwaEngine>();
    engine->prepare (rate);

    auto params = fenwa::defaults();
    params[fenwa::param::engineOversampling] = (float) state.range (0);
    params[fenwa::param::ampChannel] = (float) state.range (1);
    params[fenwa::param::gateEnabled] = 1.0f;
    params[fenwa::param::ampEnabled] = 1.0f;
    params[fenwa::param::cabEnabled] = 1.0f;
    for (const int later : { fenwa::param::chorusEnabled, fenwa::param::modEnabled, fenwa::param::delayEnabled,
                             fenwa::param::reverbEnabled })
        params[(size_t) later] = 0.0f;

    const int n = (int) rate;
    const auto sourceL = guitarLike (n, 1), sourceR = guitarLike (n, 2);
    std::vector<float> left ((size_t) n), right ((size_t) n);

    for (auto _ : state)
    {
        state.PauseTiming();
        left = sourceL;
        right = sourceR;
        state.ResumeTiming();
        for (int offset = 0; offset < n; offset += block)
            engine->process (left.data() + offset, right.data() + offset, std::min (block, n - offset), params, false);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel ("per second of stereo audio");
}

// The same four stages driven on their own, as the engine's chunk loop drives them, without the
// frame's dry paths and the later stages: the cost of this part of the chain alone.
void ampStages (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    auto params = fenwa::defaults();
    params[fenwa::param::engineOversampling] = (float) state.range (0);
    params[fenwa::param::ampChannel] = (float) state.range (1);

    auto input = std::make_unique<fenwa::InputStage>();
    auto amp = std::make_unique<fenwa::Amplifier>();
    auto cab = std::make_unique<fenwa::Cabinet>();
    input->prepare (rate);
    amp->prepare (rate);
    cab->prepare (rate);
    amp->startAt (state.range (0));

    float values[fenwa::parameterCount], gains[fenwa::parameterCount];
    for (int i = 0; i < fenwa::parameterCount; ++i)
    {
        values[i] = params[(size_t) i];
        gains[i] = fenwa::decibelsToGain (values[i]);
    }

    const int n = (int) rate;
    const auto sourceL = guitarLike (n, 1), sourceR = guitarLike (n, 2);
    static float rawIn[2][block], gated[2][block];
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int offset = 0; offset < n; offset += block)
        {
            const auto p = fenwa::ChunkParameters::steady (values, gains, params, std::min (block, n - offset), rate);
            input->process (sourceL.data() + offset, sourceR.data() + offset, p, rawIn, gated);
            amp->process (gated, p);
            cab->setup (p);
            for (int i = 0; i < p.numSamples; ++i)
            {
                const float t = (float) (i + 1) / (float) p.numSamples;
                amp->stepWeights (p);
                float l = amp->mix (0, i, gated[0][i], t, p), r = amp->mix (1, i, gated[1][i], t, p);
                cab->process (l, r, t, p);
                sink += l + r;
            }
        }
        benchmark::DoNotOptimize (sink);
    }
    state.SetLabel ("per second of stereo audio");
}

// For reference: the library oversampler alone (up and down, nothing in between), which every
// amplifier instance above 1x runs and which this code does not control.
void oversamplerOnly (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    juce::dsp::Oversampling<float> oversampler (2, (size_t) state.range (0),
                                                juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampler.initProcessing (block);
    const int n = (int) rate;
    const auto source = guitarLike (n, 1);
    juce::AudioBuffer<float> buffer (2, block);
    for (auto _ : state)
    {
        for (int offset = 0; offset < n; offset += block)
        {
            const int length = std::min (block, n - offset);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, source.data() + offset, length);
            juce::dsp::AudioBlock<float> io (buffer.getArrayOfWritePointers(), 2, (size_t) length);
            oversampler.processSamplesUp (io);
            oversampler.processSamplesDown (io);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetLabel ("per second of stereo audio");
}
} // namespace

// Arguments: oversampling index (0 = 1x .. 3 = 8x), amp channel (0 clean, 1 drive).
BENCHMARK (ampChain)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (ampStages)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime();
// Argument: number of 2x stages (1 = 2x .. 3 = 8x).
BENCHMARK (oversamplerOnly)->DenseRange (1, 3)->Unit (benchmark::kMillisecond)->UseRealTime();
