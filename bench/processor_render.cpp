// CPU cost of the processor's render: milliseconds of CPU per second of 48 kHz stereo audio,
// at each oversampling factor and during a preset crossfade (two engines running).
#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

struct Rig
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folder;
    FenwaProcessor processor { folder.getFile() };
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
    std::vector<float> guitar;

    explicit Rig (int oversamplingIndex)
    {
        processor.setValue (fenwa::param::engineOversampling, (float) oversamplingIndex);
        processor.setValue (fenwa::param::delayEnabled, 1.0f);
        processor.setValue (fenwa::param::reverbEnabled, 1.0f);
        processor.setValue (fenwa::param::chorusEnabled, 1.0f);
        processor.prepareToPlay (rate, block);
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
        guitar.resize ((size_t) block);
        for (auto& x : guitar)
            x = dist (rng);
    }
    ~Rig() { folder.getFile().deleteRecursively(); }

    void renderOneBlock()
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, guitar.data(), block);
        processor.processBlock (buffer, midi);
    }
};

void reportPerSecondOfAudio (benchmark::State& state)
{
    // items = samples; the counter turns per-sample time into CPU ms per second of audio.
    state.SetItemsProcessed (state.iterations() * block);
    // Audio rendered, in thousands of seconds; inverted as a rate this reads CPU ms per audio second.
    state.counters["cpu_ms_per_audio_s"] = benchmark::Counter (
        (double) state.iterations() * block / rate / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RenderAtOversampling (benchmark::State& state)
{
    Rig rig ((int) state.range (0));
    for (auto _ : state)
        rig.renderOneBlock();
    reportPerSecondOfAudio (state);
}

void RenderDuringCrossfade (benchmark::State& state)
{
    Rig rig (1);
    int blocksInFade = 0;
    for (auto _ : state)
    {
        // Keep a crossfade running: a new generation as soon as the previous fade ends.
        if (! rig.processor.fading && blocksInFade++ > 0)
            rig.processor.paramGeneration += 2;
        rig.renderOneBlock();
    }
    reportPerSecondOfAudio (state);
}
} // namespace

BENCHMARK (RenderAtOversampling)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->ArgName ("factorIndex")->Unit (benchmark::kMicrosecond);
BENCHMARK (RenderDuringCrossfade)->Unit (benchmark::kMicrosecond);
