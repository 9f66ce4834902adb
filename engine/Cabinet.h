#pragma once

#include "engine/ChunkParameters.h"
#include "engine/Resting.h"
#include "engine/Ring.h"
#include "engine/RingTap.h"
#include "engine/StereoBiquad.h"

namespace fenwa
{
// Cabinet with two microphones and a room of early reflections: a filter model whose settings
// glide continuously between the cabinet and microphone choices.
class Cabinet
{
public:
    enum FilterIndex { modelHighPass = 0, modelLowPass, modelPeak, lowCut, highCut, numCabinetFilters };
    enum MicFilterIndex { mic1LowPass = 0, mic1Peak, mic2LowPass, mic2Peak, numMicFilters };
    static constexpr int numTaps = 4;

    // Cabinet model at a (possibly fractional) choice; "Custom IR" (3) sounds as model 2.
    struct ModelSettings { float highPassHz, lowPassHz, peakHz, peakDb; };
    static ModelSettings modelAt (float model);

    // Microphone at a (possibly fractional) type and a position in percent.
    struct MicSettings { float lowPassHz, peakHz, peakDb; };
    static MicSettings micAt (float type, float positionPercent);

    void prepare (double sampleRate);
    void reset();

    // Once per chunk, before the sample loop: filter designs and per-chunk constants.
    void setup (const ChunkParameters& p);

    // One sample of both channels, in place.
    void process (float& left, float& right, float t, const ChunkParameters& p);

    // The chunk, in place. Switched off for the whole chunk, the cabinet passes the signal as it
    // is and is not computed at all; it starts again from silence.
    void process (float* left, float* right, const ChunkParameters& p);

    // Whether the last chunk left the cabinet out, or silence passed it without computing.
    bool skipped() const noexcept { return idle; }
    bool resting() const noexcept { return rest.active; }

    // Where the room reflections of this chunk are read, in samples.
    double tapDelay (int channel, int tap) const noexcept { return tapDelays[channel][tap]; }

    const StereoBiquad& filter (int index) const noexcept { return cabFilters[index]; }
    const StereoBiquad& micFilter (int index) const noexcept { return micFilters[index]; }

private:
    // The chunk through every step, each step over the whole chunk before the next; the same
    // body compiled twice (wide units and baseline).
    void runChunk (float* left, float* right, const ChunkParameters& p);
    void runChunkWide (float* left, float* right, const ChunkParameters& p);
    void runChunkBaseline (float* left, float* right, const ChunkParameters& p);
    void runChunkBody (float* left, float* right, const ChunkParameters& p);

    double sampleRate = 48000.0;
    StereoBiquad cabFilters[numCabinetFilters];
    StereoBiquad micFilters[numMicFilters];
    StereoBiquad roomFilter;
    Ring roomLine[2];

    double tapDelays[2][numTaps] {};
    RingTap roomTaps[2][numTaps];
    float balance = 0.5f;
    float roomWet = 0.0f;
    float levelLast = 1.0f, levelNew = 1.0f;
    bool idle = false;
    static constexpr int numDesignValues = 7;
    DesignedFor<numDesignValues> designed;  // model, microphones and positions, low and high cut
    Resting rest;  // the room lines and filters hold only zeros: silence passes as it is

    // Chunk-long work buffers per channel: the microphone signal, the room taps and the
    // reflections.
    float micSignal[2][chunkCapacity] {}, tapReads[numTaps][chunkCapacity] {}, reflectionSums[2][chunkCapacity] {};
};
} // namespace fenwa
