#include "engine/Chorus.h"

#include "engine/FloatLanes.h"
#include "engine/Oscillators.h"

#include <algorithm>

#include <cmath>

namespace fenwa
{
namespace
{
typedef int Int2 __attribute__ ((vector_size (8)));

// The delay limited to 0 .. size - 5, as RingTap::set limits it. One that is not a number (from
// a rate or depth that is not one) becomes 0 here, so that it is never made a whole number of
// samples; its read is silence (readPair).
inline Double2 clampDelay (Double2 delay, int size) noexcept
{
    const double maxDelay = (double) (size - 5);
    const Double2 d = delay >= 0.0 ? delay : splat (0.0);
    return delay > maxDelay ? splat (maxDelay) : d;
}

// RingTap's Lagrange weights and sum for both channels at once, the four taps of each side by side.
inline Double2 interpolatePair (const float* l, const float* r, Double2 fraction) noexcept
{
    const Double2 f = 1.0 - fraction;
    const Double2 a = f + 1.0, b = f - 1.0, c = f - 2.0;
    const Double2 w0 = -f * b * c * (1.0 / 6.0), w1 = a * b * c * 0.5, w2 = -a * f * c * 0.5, w3 = a * f * b * (1.0 / 6.0);
    return roundToFloat (pairOf (l[0], r[0]) * w0 + pairOf (l[1], r[1]) * w1 + pairOf (l[2], r[2]) * w2 + pairOf (l[3], r[3]) * w3);
}
} // namespace

void Chorus::prepare (double rate)
{
    sampleRate = rate;
    for (auto& l : line)
        l.resize ((int) (0.025 * sampleRate) + 8);
    reset();
}

void Chorus::reset()
{
    clearMemories();
    oscillator.reset();
}

void Chorus::clearMemories() noexcept
{
    for (auto& l : line)
        l.clear();
    lowCut.clear();
    highCut.clear();
    idle = false;
    rest.clear();
}

void Chorus::process (float* left, float* right, const ChunkParameters& p) noexcept
{
    const int n = p.numSamples;
    if (p.zeroThroughout (param::chorusEnabled) || p.zeroThroughout (param::chorusMix))
    {
        idle = true;
        oscillator.skip (n);
        return;
    }
    // Whatever the lines and filters held when the chorus went off is long out of date; the
    // oscillator ran on.
    if (idle)
        clearMemories();
    if (allZero (left, right, n))
    {
        if (rest.active)
        {
            rest.pendingSamples += n;
            oscillator.skip (n);
            return;
        }
    }
    else if (rest.active)
    {
        for (auto& l : line)
            rest.catchUp (l);
        rest.clear();
    }
    const int run = readAheadRun();
    if (run < 1)
    {
        for (int i = 0; i < n; ++i)
        {
            const float t = (float) (i + 1) / (float) n;
            rest.noteWrites (magnitudeBits (left[i]) | magnitudeBits (right[i]));
            left[i] = process (0, left[i], t, p);
            right[i] = process (1, right[i], t, p);
            oscillator.advance();
        }
    }
    else
    {
        rest.noteWriteBlock (left, right, n);
        oscillator.run (n, [this] (int i, Double2 values) { delay[i] = sampleRate * (0.012 + depthSeconds * values); });

        // Runs of reads, each followed by the run's writes, none of which the reads reach.
        const int size = line[0].size();
        for (int start = 0; start < n; start += run)
        {
            const int m = std::min (run, n - start);
            // Filled rings written in step: all four taps of a read are written, and unless
            // they straddle the wrap they lie side by side.
            const bool steady = line[0].filled == size && line[1].filled == size && line[0].writePos == line[1].writePos;
            const int writePos = line[0].writePos;
            const float* buffer[2] = { line[0].buffer.data(), line[1].buffer.data() };
            for (int k = 0; k < m; ++k)
            {
                Double2 read;
                if (steady)
                {
                    const Double2 d = clampDelay (delay[start + k], size);
                    const Int2 age = __builtin_convertvector (d, Int2);
                    const Double2 fraction = d - __builtin_convertvector (age, Double2);
                    int position = writePos + k + 1;
                    position = position >= size ? position - size : position;
                    int first[2];
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        first[ch] = position - 3 - age[ch];
                        first[ch] = first[ch] < 0 ? first[ch] + size : first[ch];
                    }
                    if ((fraction[0] != 0.0) & (fraction[1] != 0.0) & (age[0] >= 1) & (age[1] >= 1) & (first[0] + 3 < size)
                        & (first[1] + 3 < size))
                        read = interpolatePair (buffer[0] + first[0], buffer[1] + first[1], fraction);
                    else
                        read = readPair (delay[start + k], k + 1);
                }
                else
                    read = readPair (delay[start + k], k + 1);
                const Double2 filtered = highCut.process (lowCut.process (read));
                wet[0][start + k] = (float) filtered[0];
                wet[1][start + k] = (float) filtered[1];
            }
            line[0].writeBlock (left + start, m);
            line[1].writeBlock (right + start, m);
        }

        const float enabledLast = p.last[param::chorusEnabled], enabledNow = p.current[param::chorusEnabled];
        const float mixLast = p.last[param::chorusMix], mixNow = p.current[param::chorusMix];
        float* io[2] = { left, right };
        inGroupsOfFour (n, [&] (int i, int m) {
            const Float4 t = rampPositions (i, n);
            const Float4 amount = ramp4 (enabledLast, enabledNow, t) * (ramp4 (mixLast, mixNow, t) * 0.01f);
            for (int ch = 0; ch < 2; ++ch)
                storeGroup (io[ch] + i, loadGroup (io[ch] + i, m) * (1.0f - amount) + load4 (wet[ch] + i) * amount, m);
        });
    }
    if (p.mayRest && rest.zeroRun > 0 && rest.covers (line[0]) && rest.covers (line[1]) && lowCut.settledAtZero()
        && highCut.settledAtZero())
    {
        rest.active = true;
        rest.pendingSamples = 0;
    }
}

int Chorus::readAheadRun() const noexcept
{
    // The oscillator's values stay within 1 by far less than the margin. (A depth below 0, which
    // only a broken state gives, swings the delay as far.)
    const double shortest = sampleRate * (0.012 - std::fabs (depthSeconds) * 1.000001);
    return shortest >= 3.0 ? std::min ((int) shortest, line[0].size() - 5) - 1 : 0;
}

Double2 Chorus::readPair (Double2 delays, int writes) const noexcept
{
    // RingTap::set and read for both channels at once, the taps in place of the run's writes.
    const int size = line[0].size();
    const Double2 d = clampDelay (delays, size);
    const int age[2] = { (int) d[0], (int) d[1] };
    const Double2 fraction = d - pairOf ((double) age[0], (double) age[1]);
    bool direct = fraction[0] != 0.0 && fraction[1] != 0.0;
    int index[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        const int writePos = (line[ch].writePos + writes) % size;
        const int filled = std::min (line[ch].filled + writes, size);
        index[ch] = writePos - 3 - age[ch];
        if (index[ch] < 0)
            index[ch] += size;
        direct = direct && age[ch] >= 1 && age[ch] + 2 < filled && index[ch] + 3 < size;
    }
    if (direct)
        return interpolatePair (line[0].buffer.data() + index[0], line[1].buffer.data() + index[1], fraction);
    float read[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        RingTap tap;
        tap.set (line[ch], d[ch]);
        read[ch] = std::isnan (delays[ch]) ? 0.0f : tap.readAfter (line[ch], writes);
    }
    return pairOf (read[0], read[1]);
}

void Chorus::advance() noexcept
{
    oscillator.advance();
}

void Chorus::setup (const ChunkParameters& p)
{
    lowCut.set (Biquad::HighPass, sampleRate, p.value (param::chorusLowcut), butterworthQ, 0.0);
    highCut.set (Biquad::LowPass, sampleRate, p.value (param::chorusHighcut), butterworthQ, 0.0);

    depthSeconds = (double) (p.value (param::chorusDepth) * 0.006f * 0.01f);
    oscillator.start (twoPi * (double) p.value (param::chorusRate) / sampleRate);
}

float Chorus::process (int channel, float x, float t, const ChunkParameters& p) noexcept
{
    line[channel].write (x);
    // sin (phase + pi / 2) = cos (phase): the right channel runs a quarter period ahead.
    const double delaySamples = sampleRate * (0.012 + depthSeconds * (channel == 0 ? oscillator.sine : oscillator.cosine));
    // A delay that is not a number reads silence, as readPair reads it.
    const float read = std::isnan (delaySamples) ? 0.0f : readRing (line[channel], delaySamples);
    const float wetSample = highCut.processChannel (channel, lowCut.processChannel (channel, read));
    const float amount = p.ramp (param::chorusEnabled, t) * (p.ramp (param::chorusMix, t) * 0.01f);
    return x * (1.0f - amount) + wetSample * amount; // exact dry at 0, exact wet at 1
}
} // namespace fenwa
