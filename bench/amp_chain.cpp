// CPU cost of the input stage, gate, amplifier and cabinet per second of 48 kHz stereo audio:
// the whole engine with the later stages switched off, the four stages alone, and the amplifier's
// oversampler alone. One iteration processes one second in 512-sample blocks,
// so the reported time per iteration is the CPU time per second of audio.
#include "engine/FenwaEngine.h"
#include "engine/HalfBandOversampler.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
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
    amp->startAt ((int) state.range (0));

    float values[fenwa::parameterCount], gains[fenwa::parameterCount];
    for (int i = 0; i < fenwa::parameterCount; ++i)
    {
        values[i] = params[(size_t) i];
        gains[i] = fenwa::decibelsToGain (values[i]);
    }

    const int n = (int) rate;
    const auto sourceL = guitarLike (n, 1), sourceR = guitarLike (n, 2);
    static float rawIn[2][block], gated[2][block], wet[2][block];
    for (auto _ : state)
    {
        for (int offset = 0; offset < n; offset += block)
        {
            const auto p = fenwa::ChunkParameters::steady (values, gains, params, std::min (block, n - offset), rate);
            input->process (sourceL.data() + offset, sourceR.data() + offset, p, rawIn, gated);
            amp->process (gated, p);
            cab->setup (p);
            // The gate output stands in for the engine's latency-aligned dry path.
            std::copy (&gated[0][0], &gated[0][0] + 2 * block, &wet[0][0]);
            amp->mixChunk (wet, p);
            cab->process (wet[0], wet[1], p);
        }
        benchmark::DoNotOptimize (wet);
        benchmark::ClobberMemory();
    }
    state.SetLabel ("per second of stereo audio");
}

// The amplifier's oversampler alone (up and down, nothing in between), as every amplifier
// instance above 1x runs it around its shapers and filters.
void oversamplerOnly (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    fenwa::HalfBandOversampler oversampler;
    oversampler.prepare ((int) state.range (0), block);
    const int n = (int) rate;
    const auto sourceL = guitarLike (n, 1), sourceR = guitarLike (n, 2);
    static float out[2][block];
    float* const io[2] = { out[0], out[1] };
    for (auto _ : state)
    {
        for (int offset = 0; offset < n; offset += block)
        {
            const int length = std::min (block, n - offset);
            const float* const in[2] = { sourceL.data() + offset, sourceR.data() + offset };
            oversampler.processUp (in, length);
            oversampler.processDown (io, length);
        }
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory();
    }
    state.SetLabel ("per second of stereo audio");
}
} // namespace

// Arguments: oversampling index (0 = 1x .. 3 = 8x), amp channel (0 clean, 1 drive).
BENCHMARK (ampChain)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (ampStages)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime();
// Argument: number of 2x stages (1 = 2x .. 3 = 8x).
BENCHMARK (oversamplerOnly)->DenseRange (1, 3)->Unit (benchmark::kMillisecond)->UseRealTime();
