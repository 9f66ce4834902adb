#pragma once

#include "core/Parameters.h"
#include "engine/Amplifier.h"
#include "engine/Biquad.h"
#include "engine/Cabinet.h"
#include "engine/Chorus.h"
#include "engine/ChunkParameters.h"
#include "engine/Delay.h"
#include "engine/InputStage.h"
#include "engine/Modulation.h"
#include "engine/OutputStage.h"
#include "engine/Reverb.h"
#include "engine/Ring.h"
#include "engine/RingTap.h"

#include <cstdint>

namespace fenwa
{
// The whole stereo signal chain. It runs in place on chunks of at most maxChunk samples, allocates
// nothing and takes no lock while processing, and always delays by maxLatency + lookahead
// samples, bypassed or not. The frame smooths the parameters, keeps the latency-aligned dry
// paths and the bypass; each stage is its own unit.
class FenwaEngine
{
public:
    static constexpr int maxChunk = chunkCapacity;

    FenwaEngine();

    // Allocates: sizes every delay line and builds the oversamplers. Outside the audio callback.
    void prepare (double sampleRate);

    // Clears all signal state without allocating; the next chunk starts at the target values.
    void reset();

    void process (float* left, float* right, int n, const ParameterSnapshot& target, bool forceBypass);
    void processChunk (float* left, float* right, int n, const ParameterSnapshot& target, bool forceBypass);

    // Meters of the last chunk.
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
    float gateReductionDb = 0.0f;
    float limiterReductionDb = 0.0f;

    double sampleRate = 48000.0;
    int maxLatency = 0;
    int lookahead = 48;

    // The engine's smoothed copy of the parameters; valid once `initialised`.
    float smoothed[parameterCount] {};
    bool initialised = false;

    // Stages, in signal order.
    InputStage inputStage;
    Amplifier amplifier;
    Cabinet cabinet;
    Chorus chorus;
    Modulation modulation;
    Delay delay;
    Reverb reverb;
    OutputStage outputStage;

    // Latency-aligned dry paths: gate output and raw input at maxLatency, raw input at
    // maxLatency + lookahead for the bypass. The taps read before each write, one sample short
    // of those delays, so that whole runs are read and then written at once.
    Ring ampDry[2], mixDry[2], bypassDry[2];
    RingTap dryTap, bypassTap;

    // The chunk's sanitised input and its input-stage and gate output.
    float rawIn[2][maxChunk] {};
    float gated[2][maxChunk] {};

    // The chain's signal between the stages, and the aligned dry inputs of the output mix and
    // of the bypass.
    float wet[2][maxChunk] {};
    float rawAligned[2][maxChunk] {};
    float bypassAligned[2][maxChunk] {};

    // Stages skip their work while they only hold zeros and zeros come in; off only to compare
    // against the full computation.
    bool restOnSilence = true;

    // Delay and reverb memories were emptied during the current full bypass.
    bool bypassFlushed = false;

private:
    int frontZeroRun = 0;  // samples of silence written into the dry lines
    float lastSmoothed[parameterCount] {};
    float lastGain[parameterCount] {};
    float currentGain[parameterCount] {};
};

// Host blocks of a whole chunk then anchor the oscillators where their chunks begin.
static_assert (SineOscillator::anchorSpacing == FenwaEngine::maxChunk, "oscillator anchors on the chunk grid");
} // namespace fenwa
