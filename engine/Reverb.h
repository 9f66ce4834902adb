#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Ducker.h"
#include "engine/Oscillators.h"
#include "engine/Resting.h"
#include "engine/Ring.h"
#include "engine/RingTap.h"
#include "engine/StereoBiquad.h"
#include "engine/WideVectors.h"

namespace fenwa
{
// Reverb: per channel an octave-up shimmer voice added to the input, a predelay, a low cut and
// four all-pass diffusers; then one eight-line feedback delay network shared by both channels,
// with Hadamard mixing, per-line decay gains and one-pole damping. The wet signal ducks under
// the dry. The tail keeps sounding when the reverb is switched off; only flush() (full bypass)
// empties it.
class Reverb
{
public:
    static constexpr int lineCount = 8;
    static constexpr int diffuserCount = 4;

    void prepare (double sampleRate);
    void reset();

    // Empties the memories (at full bypass), without allocating.
    void flush() noexcept;

    // Advances the shimmer phase by one sample, after the sample has been processed.
    void advance() noexcept;

    // The shimmer's read phase, 0 .. 1.
    double shimmerPhase() const noexcept { return shimmerCycle.phase * (1.0 / twoPi); }

    // Once per chunk, before the sample loop: network lengths and gains, damping, filter
    // designs and per-chunk constants.
    void setup (const ChunkParameters& p);

    void process (float& left, float& right, float t, const ChunkParameters& p) noexcept;

    // The chunk in place, the shimmer phase advancing after each sample. While the memories rest
    // and nothing is fed in, only the shimmer's input line, the ducking envelope and the dry part
    // are computed.
    void process (float* left, float* right, const ChunkParameters& p) noexcept;

    // The network's loop lengths in samples and per-line gains of the current chunk.
    int loopLength (int j) const noexcept { return loopLengths[j]; }
    float lineGain (int j) const noexcept { return lineGains[j]; }
    float dampingCoefficient() const noexcept { return damping; }

    // Whether the memories are known to hold only zeros, so that the network is not run.
    bool resting() const noexcept { return rest.active; }

    // Skips the network while it is known to be silent (see process); off only to compare
    // against the full computation.
    bool skipWhileSilent = true;

private:
    // Samples of padding behind every chunk-long array: the vector loops run in groups of
    // `group` samples and may compute (never keep) a few lanes past the chunk's end.
    static constexpr int group = 8;
    static constexpr int padded = chunkCapacity + group;

    void takeShimmerPhases (int n, bool advancing) noexcept;
    void computeFeed (const float* left, const float* right, int n) noexcept;
    void computeFeedWide (const float* left, const float* right, int n) noexcept;
    void computeFeedBaseline (const float* left, const float* right, int n) noexcept;
    void computeFeedBody (const float* left, const float* right, int n) noexcept;
    void feedFromVoice (const float* const* x, int n) noexcept;
    void runNetwork (int begin, int end) noexcept;
    void runNetworkWide (int begin, int end) noexcept;
    void runNetworkBaseline (int begin, int end) noexcept;
    void runNetworkBody (int begin, int end) noexcept;
    void mixChunk (float* left, float* right, const ChunkParameters& p) noexcept;
    void mixInto (float& left, float& right, float wetL, float wetR, float t, const ChunkParameters& p) noexcept;
    bool memoriesHoldOnlyZeros() noexcept;
    void startResting() noexcept;
    void catchUpResting() noexcept;
    template <typename Visit>
    void forEachRing (Visit&& visit);

    double sampleRate = 48000.0;
    Ring shimmerLine[2], predelayLine[2];
    Ring diffusers[2][diffuserCount];
    Ring network[lineCount];
    StereoBiquad lowCut, shimmerHighPass, shimmerLowPass;
    float dampState[lineCount] {};
    Ducker ducker;
    // The shimmer's read phase: phase / 2 pi runs from 0 to 1 once per 80 ms window.
    SineOscillator shimmerCycle;
    double shimmerWindow = 3840.0;

    int loopLengths[lineCount] {};
    float lineGains[lineCount] {};
    RingTap networkTaps[lineCount];
    RingTap diffuserTaps[2][diffuserCount];
    RingTap predelayTap;
    float damping = 0.0f, allpassGain = 0.7f, inputGain = 0.0f, shimmerAmount = 0.0f;

    // Longest runs computed at once: no read of a run reaches a write of the same run. Every
    // run but a chunk's last is a whole number of groups.
    int networkRun = 1, shimmerRun = 1;
    int diffuserRun[2][diffuserCount] {};
    // The chunk's shimmer read phases and fades, its feed into the predelay, the wet output
    // (first the network's input), and the values of one run between its steps.
    double shimmerPhases[chunkCapacity] {};
    float shimmerFades[chunkCapacity] {};
    alignas (32) float voice[2][padded] {};   // the shimmer voice, for the feed
    alignas (32) float feed[2][padded] {};
    alignas (32) float wet[2][padded] {};
    alignas (32) float duckGains[padded] {};
    alignas (32) std::uint32_t writtenBits[padded] {};
    alignas (32) float diffusedPair[2][padded] {};
    alignas (32) float taps[padded] {};      // a tap's samples gathered where the ring wraps
    alignas (32) float writes[padded] {};
    alignas (32) float lineReads[lineCount][padded] {};
    alignas (32) float lineWrites[lineCount][padded] {};
    // One run of the network sample by sample: lines 0-3 and 4-7 of each sample.
    alignas (32) float crossed[padded][lineCount] {};

    // Watches the writes into the rings and damping states.
    Resting rest;
    int shimmerZeroRun = 0;              // consecutive zeros written into the shimmer lines
    bool shimmerFiltersStale = false;    // the voice was not computed while the network rested
};
} // namespace fenwa
