// CPU cost of the effect stages after the cabinet, each on its own over whole chunks as the
// engine runs it, and the whole engine with every stage on: milliseconds of CPU per second of
// 48 kHz stereo audio.
#include "engine/FenwaEngine.h"
#include "tests/engine2/StageRig.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using namespace fenwa;

constexpr double rate = 48000.0;
// Each iteration processes one chunk of this many samples. reportPerSecondOfAudio turns iterations
// into seconds of audio.
constexpr int chunk = 512;

// Returns one chunk of uniform noise in [-0.3, 0.3). Seeds 1 and 2 give left and right different
// signals that repeat from run to run.
std::vector<float> guitarLikeNoise (unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    std::vector<float> v ((size_t) chunk);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// Switches on chorus, delay, reverb, modulation and dither, and gives the depth, motion, shimmer
// and ducking settings nonzero values. The single-stage runs and WholeEngine thus both see the
// effects enabled.
void everyEffectOn (ParameterSnapshot& v)
{
    v[param::chorusEnabled] = 1.0f;
    v[param::delayEnabled] = 1.0f;
    v[param::reverbEnabled] = 1.0f;
    v[param::reverbType] = 2.0f;
    v[param::modEnabled] = 1.0f;
    v[param::modTremDepth] = 50.0f;
    v[param::modMotion] = 50.0f;
    v[param::modShimmer] = 50.0f;
    v[param::delayDuck] = 6.0f;
    v[param::reverbDuck] = 4.0f;
    v[param::outputDither] = 1.0f;
}

void reportPerSecondOfAudio (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * chunk);
    state.counters["cpu_ms_per_audio_s"] = benchmark::Counter (
        (double) state.iterations() * chunk / rate / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs one stage's setup and its whole-chunk processing, as the engine does.
template <typename Stage, typename Process>
void runStage (benchmark::State& state, Stage& stage, Process&& process)
{
    test::StageRig rig;
    everyEffectOn (rig.values);
    const auto inL = guitarLikeNoise (1), inR = guitarLikeNoise (2);
    std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
    for (auto _ : state)
    {
        // The input is restored each iteration, inside the timing, so every chunk starts from the
        // same signal and not from the previous chunk's output.
        left = inL;
        right = inR;
        // The chunk's parameters are built and the stage's setup is run on every iteration, so
        // their cost is counted with the processing.
        const auto p = rig.chunk (chunk);
        stage.setup (p);
        process (p, left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    reportPerSecondOfAudio (state);
}

template <typename Stage>
void runStage (benchmark::State& state, Stage& stage)
{
    // This form serves stages whose process takes (left, right, parameters). The output stage
    // needs the dry input as well, so it passes its own lambda.
    runStage (state, stage, [&] (const ChunkParameters& p, float* l, float* r) { stage.process (l, r, p); });
}

void StageChorus (benchmark::State& state)
{
    fenwa::Chorus stage;
    stage.prepare (rate);
    runStage (state, stage);
}

void StageModulation (benchmark::State& state)
{
    fenwa::Modulation stage;
    stage.prepare (rate);
    runStage (state, stage);
}

void StageDelay (benchmark::State& state)
{
    fenwa::Delay stage;
    stage.prepare (rate);
    runStage (state, stage);
}

void StageReverb (benchmark::State& state)
{
    fenwa::Reverb stage;
    stage.prepare (rate);
    runStage (state, stage);
}

void StageOutputStage (benchmark::State& state)
{
    fenwa::OutputStage stage;
    stage.prepare (rate, 48);
    // The chunk's own input stands in for the engine's latency-aligned dry input.
    const auto dryL = guitarLikeNoise (1), dryR = guitarLikeNoise (2);
    runStage (state, stage, [&] (const ChunkParameters& p, float* l, float* r) { stage.process (l, r, dryL.data(), dryR.data(), p); });
}

// The whole engine with every stage on, at oversampling factor index 0..3 (1x .. 8x).
void WholeEngine (benchmark::State& state)
{
    auto engine = std::make_unique<FenwaEngine>();
    engine->prepare (rate);
    auto params = defaults();
    everyEffectOn (params);
    params[param::gateEnabled] = 1.0f;
    params[param::ampEnabled] = 1.0f;
    params[param::cabEnabled] = 1.0f;
    params[param::cabRoom] = 40.0f;
    params[param::engineOversampling] = (float) state.range (0);
    const auto inL = guitarLikeNoise (1), inR = guitarLikeNoise (2);
    std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
    for (auto _ : state)
    {
        // One 512-sample chunk per iteration goes through the whole engine, with fresh input
        // copied in first as in runStage.
        left = inL;
        right = inR;
        engine->process (left.data(), right.data(), chunk, params, false);
        benchmark::DoNotOptimize (left.data());
    }
    reportPerSecondOfAudio (state);
}
} // namespace

BENCHMARK (StageChorus)->Unit (benchmark::kMicrosecond);
BENCHMARK (StageModulation)->Unit (benchmark::kMicrosecond);
BENCHMARK (StageDelay)->Unit (benchmark::kMicrosecond);
BENCHMARK (StageReverb)->Unit (benchmark::kMicrosecond);
BENCHMARK (StageOutputStage)->Unit (benchmark::kMicrosecond);
// The argument is the oversampling factor index, 0 to 3 for 1x to 8x, and is written into
// engineOversampling.
BENCHMARK (WholeEngine)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->ArgName ("factorIndex")->Unit (benchmark::kMicrosecond);
