#pragma once

#include "engine/ChunkParameters.h"
#include "engine/HalfBandOversampler.h"
#include "engine/Ring.h"
#include "engine/RingTap.h"
#include "engine/StereoBiquad.h"

#include <array>

namespace fenwa
{
// The amplifier: one instance per oversampling factor (1x, 2x, 4x, 8x), each aligned to the
// common latency maxLatency, crossfaded by weight, and blended with the aligned dry signal.
// An instance runs only while it is selected or still carries weight.
class Amplifier
{
public:
    static constexpr int numInstances = 4;
    static constexpr int maxChunk = chunkCapacity;

    // Filters of one voicing, in the order they are designed (see designFilters).
    enum FilterIndex { inputHighPass = 0, driveLowPass, dcBlock, bass, middle, treble, presence, topLowPass, outputHighPass, numFilters };
    enum Voicing { clean = 0, drive = 1 };

    void prepare (double sampleRate);
    void reset();

    // Samples by which every instance's output is delayed.
    int maxLatency() const noexcept { return maxLatencySamples; }

    // Puts the whole weight on instance `factorIndex` (0..3): the first chunk after a reset.
    void startAt (int factorIndex);

    // Runs the instances that carry weight (or are selected) over the chunk's gated input.
    void process (const float (&gated)[2][maxChunk], const ChunkParameters& p);

    // Whether the last chunk left the amplifier out (switched off throughout): no instance ran,
    // and each one is primed again when it comes back.
    bool skipped() const noexcept { return idle; }

    // Whether the section gives silence for this chunk (of n samples) when its dry input is
    // silent: off, or every running instance at rest with only zeros in its alignment lines.
    bool silentOutput (int n) const noexcept;

    // Moves the alignment lines on by a silent chunk instead of calling mix.
    void skipSilentChunk (int n) noexcept;

    // Per sample, before the channels: moves the instance weights towards the selected factor.
    void stepWeights (const ChunkParameters& p);

    // `steps` calls of stepWeights at once (a chunk that skips mix).
    void stepWeights (const ChunkParameters& p, int steps);

    // Per sample and channel: the aligned amplifier output mixed with `dryAligned` (the gate
    // output delayed by maxLatency).
    float mix (int channel, int i, float dryAligned, float t, const ChunkParameters& p);

    // The whole chunk at once: per sample a weight step, then for each channel what mix gives.
    // `wet` holds the aligned dry signal and receives the mix in its place; while the amplifier
    // is left out it keeps the dry signal and only the weights move.
    void mixChunk (float (&wet)[2][maxChunk], const ChunkParameters& p);

    // Readings about the instances.
    float weight (int k) const noexcept { return weights[k]; }
    bool ranLastChunk (int k) const noexcept { return running[k]; }
    bool restingOnSilence (int k) const noexcept { return instances[(size_t) k].quiet; }
    int factor (int k) const noexcept { return instances[(size_t) k].factor; }
    double latency (int k) const noexcept { return instances[(size_t) k].latency; }
    const StereoBiquad& filter (int k, int voicing, int index) const noexcept
    {
        return instances[(size_t) k].filters[voicing][index];
    }

private:
    struct Instance
    {
        HalfBandOversampler oversampler;
        StereoBiquad filters[2][numFilters];  // [voicing][index], one lane per channel
        Double2 adaaInput[2] {}, adaaIntegral[2] {};  // [voicing]: last shaper input and its antiderivative
        float sagEnv[2] {};                           // [voicing]
        Ring align[2];                                // [channel]
        RingTap alignTap;                             // maxLatency - latency behind the newest
        float io[2][maxChunk] {};                     // [channel]: the chunk in, then the instance's output
        int factor = 1;
        double latency = 0.0;
        bool quiet = false;  // every memory at rest after silence: silence in gives silence out
        int silentRun = 0;   // samples of silence it has given since it came to rest
    };

    // What every running instance needs from the chunk's parameters.
    struct ChunkGains
    {
        float preLast[2], preNew[2];    // [voicing]
        float masterLast, masterNew;
        float channelLast, channelNew;  // voicing crossfade, 0 clean .. 1 drive
        float bass, middle, treble, presence;
        float innerTanhOffset;          // tanh(-0.06)
    };

    void clearInstance (Instance& instance);
    bool atRest (const Instance& instance, int n) const noexcept;
    void designFilters (Instance& instance, const ChunkGains& gains);
    void warmUp (Instance& instance, const ChunkGains& gains);
    void run (Instance& instance, const float (&gated)[2][maxChunk], int n, const ChunkGains& gains);
    void runVoicing (Instance& instance, int voicing, const float* const* in, float* const* out, int numSamples,
                     const ChunkGains& gains);
    void runVoicingWide (Instance&, int voicing, const float* const* in, float* const* out, int, const ChunkGains&);
    void runVoicingBaseline (Instance&, int voicing, const float* const* in, float* const* out, int, const ChunkGains&);
    void runVoicingBody (Instance&, int voicing, const float* const* in, float* const* out, int, const ChunkGains&);
    void readAligned (Instance& instance, int channel, float* out, int n);

    std::array<Instance, numInstances> instances;
    float weights[numInstances] { 0.0f, 1.0f, 0.0f, 0.0f };
    bool primed[numInstances] {};
    bool running[numInstances] {};
    int selected = 1;
    bool idle = false;
    bool weightsSettled = false;
    double sampleRate = 48000.0;
    int maxLatencySamples = 2;

    // The latest gated input, to warm up an instance that joins.
    Ring history[2];

    // One voicing's samples between its steps (a left/right pair per sample, and room for the
    // kernels' last group of four values), and which samples of the block it runs.
    Float2 work[maxChunk * 8 + 2] {};
    int active[maxChunk * 8] {};
    // Per sample of the block: its position (u + 1) / n in the block's ramps, and the sag's gain.
    float position[maxChunk * 8 + 4] {};
    float sagGain[maxChunk * 8 + 4] {};
    // The shaper's inputs and their antiderivatives, a pair per sample, after the pair of the
    // sample before the block (at 2 and 3).
    alignas (32) double shaperInput[2 * maxChunk * 8 + 8] {};
    alignas (32) double shaperIntegral[2 * maxChunk * 8 + 8] {};

    // Per sample of a chunk that moves the weights: each instance's weight after that sample's step.
    float weightAt[numInstances][maxChunk] {};
    // mixChunk's aligned amplifier output, one instance's reading of it, and the alignment line's
    // history before the chunk followed by the chunk.
    float ampSum[maxChunk] {};
    float tapped[maxChunk] {};
    float linear[maxChunk * 2] {};

    // The drive voicing's output at the oversampled rate, mixed with the clean voicing's.
    float driveOut[2][maxChunk * 8] {};
};
} // namespace fenwa
