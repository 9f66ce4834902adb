#include "engine/FenwaEngine.h"

#include "engine/FloatLanes.h"
#include "engine/Resting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fenwa
{
namespace
{
// Decibel parameters that ramp within a chunk between their linear gains.
constexpr int rampedDecibels[] = { param::inputTrim, param::ampMaster, param::ampLevel, param::cabLevel, param::outputLevel };

// Written so that a rate that is not a number ends at the bottom too.
double clampRate (double rate) { return ! (rate >= 44100.0) ? 44100.0 : std::min (rate, 192000.0); }

// Passes a chunk through a delay line of `delay` >= 1 samples read by `tap` (set at delay - 1,
// read before each write), in runs short enough that no read reaches the run's own writes.
void delayThrough (Ring& line, const RingTap& tap, int delay, const float* in, float* out, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        const int run = std::min (delay, n - done);
        tap.readBlock (line, out + done, run);
        line.writeBlock (in + done, run);
        done += run;
    }
}
} // namespace

FenwaEngine::FenwaEngine()
{
    const auto d = defaults();
    std::copy (d.begin(), d.end(), smoothed);
    std::copy (d.begin(), d.end(), lastSmoothed);
}

void FenwaEngine::prepare (double rate)
{
    sampleRate = clampRate (rate);
    lookahead = (int) std::ceil (0.001 * sampleRate);

    inputStage.prepare (sampleRate);
    amplifier.prepare (sampleRate);
    maxLatency = amplifier.maxLatency();
    cabinet.prepare (sampleRate);
    chorus.prepare (sampleRate);
    modulation.prepare (sampleRate);
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate);
    outputStage.prepare (sampleRate, lookahead);

    for (int ch = 0; ch < 2; ++ch)
    {
        ampDry[ch].resize (maxLatency + 16);
        mixDry[ch].resize (maxLatency + 16);
        bypassDry[ch].resize (maxLatency + lookahead + 16);
    }
    dryTap.set (ampDry[0], (double) (maxLatency - 1));
    bypassTap.set (bypassDry[0], (double) (maxLatency + lookahead - 1));
    reset();
}

void FenwaEngine::reset()
{
    inputStage.reset();
    amplifier.reset();
    cabinet.reset();
    chorus.reset();
    modulation.reset();
    delay.reset();
    reverb.reset();
    outputStage.reset();
    for (int ch = 0; ch < 2; ++ch)
    {
        ampDry[ch].clear();
        mixDry[ch].clear();
        bypassDry[ch].clear();
    }
    initialised = false;
    bypassFlushed = false;
    frontZeroRun = 0;
}

void FenwaEngine::process (float* left, float* right, int n, const ParameterSnapshot& target, bool forceBypass)
{
    for (int offset = 0; offset < n; offset += maxChunk)
        processChunk (left + offset, right + offset, std::min (maxChunk, n - offset), target, forceBypass);
}

void FenwaEngine::processChunk (float* left, float* right, int n, const ParameterSnapshot& target, bool forceBypass)
{
    if (n <= 0)
        return;
    n = std::min (n, maxChunk);

    if (! initialised)
    {
        std::copy (target.begin(), target.end(), smoothed);
        initialised = true;
        amplifier.startAt ((int) target[param::engineOversampling]);
    }

    // One exact one-pole step of 30 ms time constant over the whole chunk.
    std::copy (smoothed, smoothed + parameterCount, lastSmoothed);
    const auto a = (float) (1.0 - std::exp (-(double) n / (0.03 * sampleRate)));
    for (int i = 0; i < parameterCount; ++i)
    {
        // In single precision the step alone stalls just short of the target (0.99999994 for a
        // target of 1), so switches and the bypass would never finish: snap when close enough.
        const float next = smoothed[i] + (target[(size_t) i] - smoothed[i]) * a;
        smoothed[i] = std::fabs (target[(size_t) i] - next) <= 1.0e-6f * std::max (1.0f, std::fabs (target[(size_t) i]))
                          ? target[(size_t) i] : next;
    }

    for (const int index : rampedDecibels)
    {
        lastGain[index] = decibelsToGain (lastSmoothed[index]);
        currentGain[index] = decibelsToGain (smoothed[index]);
    }

    ChunkParameters p;
    p.last = lastSmoothed;
    p.current = smoothed;
    p.target = &target;
    p.lastGain = lastGain;
    p.currentGain = currentGain;
    p.numSamples = n;
    p.sampleRate = sampleRate;
    p.bypass = forceBypass ? 1.0f : smoothed[param::globalBypass];
    p.mayRest = restOnSilence;

    // Full bypass empties the delay and reverb memories once; they re-arm when it is left.
    if (p.bypass > 0.9999f && ! bypassFlushed)
    {
        delay.flush();
        reverb.flush();
        bypassFlushed = true;
    }
    if (p.bypass < 0.9999f)
        bypassFlushed = false;

    inputPeak = inputStage.process (left, right, p, rawIn, gated);
    amplifier.process (gated, p);
    cabinet.setup (p);
    chorus.setup (p);
    modulation.setup (p);
    delay.setup (p);
    reverb.setup (p);
    outputStage.setup (p);

    // Each stage runs over the whole chunk before the next; every stage's state is its own, so
    // this gives what carrying one sample through the whole chain at a time would.
    const bool frontSilent = allZero (rawIn[0], rawIn[1], n) && allZero (gated[0], gated[1], n);
    const bool silentChunk = frontSilent && restOnSilence && frontZeroRun >= bypassDry[0].filled
                             && frontZeroRun >= ampDry[0].filled && amplifier.silentOutput (n);
    if (silentChunk)
    {
        // Silence in, and only zeros in every dry line and in the amplifier: the chain's input
        // is silence, and the lines move on as if zeros had been written.
        amplifier.stepWeights (p, n);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (Ring* line : { &mixDry[ch], &bypassDry[ch], &ampDry[ch] })
                line->skipZeros (n);
            std::fill (wet[ch], wet[ch] + n, 0.0f);
            std::fill (rawAligned[ch], rawAligned[ch] + n, 0.0f);
            std::fill (bypassAligned[ch], bypassAligned[ch] + n, 0.0f);
        }
        amplifier.skipSilentChunk (n);
    }
    else
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            delayThrough (mixDry[ch], dryTap, maxLatency, rawIn[ch], rawAligned[ch], n);
            delayThrough (bypassDry[ch], bypassTap, maxLatency + lookahead, rawIn[ch], bypassAligned[ch], n);
            delayThrough (ampDry[ch], dryTap, maxLatency, gated[ch], wet[ch], n);
        }
    }
    if (! silentChunk)
        amplifier.mixChunk (wet, p);

    frontZeroRun = frontSilent ? std::min (frontZeroRun + n, 1 << 30) : 0;

    cabinet.process (wet[0], wet[1], p);
    chorus.process (wet[0], wet[1], p);
    modulation.process (wet[0], wet[1], p);
    delay.process (wet[0], wet[1], p);
    reverb.process (wet[0], wet[1], p);
    outputStage.process (wet[0], wet[1], rawAligned[0], rawAligned[1], p);

    // The bypass mix and the finite check four samples at a time: |y| as bits orders like the
    // float, and from 0x7f800000 on it is an infinity or a NaN.
    const float bypassLast = forceBypass ? 1.0f : p.last[param::globalBypass];
    const float bypassNow = forceBypass ? 1.0f : p.current[param::globalBypass];
    Int4 peakBits {}, nonFinite {};
    float* out[2] = { left, right };
    inGroupsOfFour (n, [&] (int i, int m) {
        const Float4 b = ramp4 (bypassLast, bypassNow, rampPositions (i, n));
        for (int ch = 0; ch < 2; ++ch)
        {
            const Float4 w = loadGroup (wet[ch] + i, m), dry = loadGroup (bypassAligned[ch] + i, m);
            // At full bypass the dry signal passes exactly, whatever the wet rounding.
            const Float4 mixed = b >= 1.0f ? dry : w + (dry - w) * b;
            const Int4 bits = magnitudeBits4 (mixed);
            const Int4 finite = bits < 0x7f800000;
            storeGroup (out[ch] + i, finite ? mixed : Float4 {}, m);
            const Int4 counted = bits & finite;
            peakBits = peakBits > counted ? peakBits : counted;
            nonFinite |= ~finite;
        }
    });
    std::int32_t peakBitsOfChunk = 0;
    bool anyNonFinite = false;
    for (int k = 0; k < 4; ++k)
    {
        peakBitsOfChunk = std::max (peakBitsOfChunk, peakBits[k]);
        anyNonFinite = anyNonFinite || nonFinite[k] != 0;
    }
    float peak;
    std::memcpy (&peak, &peakBitsOfChunk, sizeof peak);

    // Sanitised input cannot produce this; should a state have gone non-finite all the same, it
    // would silence every chunk from now on, so start afresh (reset allocates nothing).
    if (anyNonFinite)
        reset();

    outputPeak = peak;
    gateReductionDb = -inputStage.gateGainDb();
    limiterReductionDb = outputStage.limiterReductionDb();
}
} // namespace fenwa
