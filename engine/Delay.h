#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkParameters.h"
#include "engine/Ducker.h"
#include "engine/Resting.h"
#include "engine/Ring.h"
#include "engine/RingTap.h"
#include "engine/StereoBiquad.h"

#include <algorithm>

namespace fenwa
{
// Tempo-syncable stereo (or ping-pong) echo. The feedback runs through a low cut and a high cut
// and is soft-limited above magnitude 1; a time change crossfades between two reads over 50 ms;
// the echoes duck while the dry signal is loud. Echoes already in the lines keep sounding when
// the delay is switched off; only flush() (full bypass) empties them.
class Delay
{
public:
    void prepare (double sampleRate);
    void reset();

    // Empties the memories (at full bypass), without allocating.
    void flush() noexcept;

    // Once per chunk, before the sample loop: time and crossfade control, filter designs and
    // per-chunk constants.
    void setup (const ChunkParameters& p);

    void process (float& left, float& right, float t, const ChunkParameters& p) noexcept;

    // The chunk in place. While its lines hold only zeros and nothing is fed in (switched off
    // after the echoes died away), only the ducking envelope and the dry part are computed.
    void process (float* left, float* right, const ChunkParameters& p) noexcept;

    bool resting() const noexcept { return rest.active; }

    // The delay time in samples that the chunk's settings ask for.
    static double timeInSamples (const ChunkParameters& p);

    // Crossfade state: the two read times in samples and the progress (1 when idle).
    double fromTime() const noexcept { return delayFrom; }
    double toTime() const noexcept { return delayTo; }
    float crossfade() const noexcept { return delayXfade; }

private:
    double sampleRate = 48000.0;
    Ring line[2];
    StereoBiquad lowCut, highCut;
    Ducker ducker;
    RingTap fromTap, toTap;
    double delayFrom = -1.0, delayTo = 0.0;
    float delayXfade = 1.0f, xfadeStep = 0.0f;
    float feedback = 0.0f, inputGain = 0.0f;
    bool pingPong = false;
    Resting rest;

    // The chunk's echoes (then its wet signal), the values written into the lines, and the
    // ducking gains.
    float echo[2][chunkCapacity] {}, fromEcho[2][chunkCapacity] {}, written[2][chunkCapacity] {};
    float duckGain[chunkCapacity] {};

    // Whether every slot that this chunk's reads can reach holds a zero, `pending` zeros having
    // been skipped since the rest began.
    bool readsOnlyZeros (int pending) const noexcept;

    // The most samples whose reads can be taken before their writes: no read reaches them.
    int readAheadRun() const noexcept;

    // The crossfade weight of this sample, stepping on for the next.
    float stepCrossfade() noexcept
    {
        const float xf = delayXfade;
        delayXfade = std::min (1.0f, delayXfade + xfadeStep);
        return xf;
    }

    // One sample's filters and feedback from its echo pair and its input: the values to write
    // into the lines, and the wet pair returned.
    Float2 feed (Double2 echoes, float left, float right, float& writeLeft, float& writeRight) noexcept;
};
} // namespace fenwa
