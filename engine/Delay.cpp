#include "engine/Delay.h"

#include "engine/FloatLanes.h"
#include "engine/Oscillators.h"
#include "engine/TailFeed.h"

#include <algorithm>
#include <cmath>

namespace fenwa
{
namespace
{
// Feedback above magnitude 1 is bent back by tanh, so the loop can never run away.
inline float softLimit (float x) noexcept { return std::fabs (x) > 1.0f ? std::tanh (x) : x; }
} // namespace

void Delay::prepare (double rate)
{
    sampleRate = rate;
    // Room for 12 s, the longest synchronised time ("1/1" at 20 BPM).
    for (auto& l : line)
        l.resize ((int) (12.0 * sampleRate) + 16);
    reset();
}

void Delay::reset()
{
    flush();
    ducker.env = 0.0f;
    delayFrom = -1.0;
    delayXfade = 1.0f;
}

void Delay::flush() noexcept
{
    for (auto& l : line)
        l.clear();
    lowCut.clear();
    highCut.clear();
    rest.clear();
}

double Delay::timeInSamples (const ChunkParameters& p)
{
    if (p.rawSwitch (param::delaySync))
        return 60.0 * p.sampleRate / std::max ((double) p.value (param::tempoBpm), 20.0)
               * divisionBeats (p.rawChoice (param::delayDivision));
    return 0.001 * p.sampleRate * (double) p.value (param::delayTime);
}

void Delay::setup (const ChunkParameters& p)
{
    const double d = timeInSamples (p);
    if (delayFrom < 0.0)
        delayFrom = delayTo = d;
    // A change that arrives during a crossfade waits for it to finish.
    if (std::fabs (d - delayTo) > 0.01 && delayXfade >= 1.0f)
    {
        delayFrom = delayTo;
        delayTo = d;
        delayXfade = 0.0f;
    }
    xfadeStep = (float) (1.0 / (0.05 * sampleRate));
    // Read before this sample's write: a read at d - 1 is a delay of exactly d samples.
    fromTap.set (line[0], delayFrom - 1.0);
    toTap.set (line[0], delayTo - 1.0);

    lowCut.set (Biquad::HighPass, sampleRate, p.value (param::delayLowcut), butterworthQ, 0.0);
    highCut.set (Biquad::LowPass, sampleRate, p.value (param::delayHighcut), butterworthQ, 0.0);

    // The registry stops at 85 %; a value from outside it must not make the loop run away either.
    feedback = std::clamp (p.value (param::delayFeedback) * 0.01f, 0.0f, 0.85f);
    inputGain = tailFeedGain (p.value (param::delayEnabled), p.bypass);
    pingPong = p.rawSwitch (param::delayPingpong);
    ducker.setup (sampleRate, p.value (param::delayDuck));
}

bool Delay::readsOnlyZeros (int pending) const noexcept
{
    // A read at d - 1 reaches back to the tap aged d + 2 at most; older slots never sound.
    const int reach = (int) std::ceil (std::max (delayFrom, delayTo)) + 3;
    const int zeros = rest.zeroRun + pending;
    return (line[0].filled <= zeros || reach <= zeros) && (line[1].filled <= zeros || reach <= zeros);
}

inline Float2 Delay::feed (Double2 echoes, float left, float right, float& writeLeft, float& writeRight) noexcept
{
    const Double2 wet = highCut.process (lowCut.process (echoes));
    const float wetL = (float) wet[0], wetR = (float) wet[1];

    float inL = left, inR = right, fbL = wetL * feedback, fbR = wetR * feedback;
    if (pingPong)
    {
        inL = (left + right) * 0.5f;
        inR = 0.0f;
        fbL = wetR * feedback;
        fbR = wetL * feedback;
    }
    writeLeft = inL * inputGain + softLimit (fbL);
    writeRight = inR * inputGain + softLimit (fbR);
    return Float2 { wetL, wetR };
}

int Delay::readAheadRun() const noexcept
{
    return delayXfade < 1.0f ? std::min (toTap.reach(), fromTap.reach()) : toTap.reach();
}

void Delay::process (float* left, float* right, const ChunkParameters& p) noexcept
{
    const int n = p.numSamples;
    if (rest.active)
    {
        if ((inputGain == 0.0f || allZero (left, right, n)) && readsOnlyZeros (rest.pendingSamples))
        {
            rest.pendingSamples += n;
            for (int i = 0; i < n; ++i)
                ducker.follow (left[i], right[i]);
            if (delayXfade < 1.0f)
                for (int i = 0; i < n; ++i)
                    stepCrossfade();
            mixSilentTail (left, right, p, param::delayMix, param::delayEnabled);
            return;
        }
        // Older echoes may still lie beyond the reach of the reads: the skipped zeros are written.
        for (auto& l : line)
            l.writeZeros (rest.pendingSamples);
        rest.clear();
    }

    const int run = readAheadRun();
    if (run < 1)
    {
        for (int i = 0; i < n; ++i)
            process (left[i], right[i], (float) (i + 1) / (float) n, p);
    }
    else
    {
        // The ducking follows the dry input.
        ducker.gains (left, right, duckGain, n);

        // Runs of reads, each followed by the run's writes, none of which the reads reach.
        for (int start = 0; start < n; start += run)
        {
            const int m = std::min (run, n - start);
            for (int ch = 0; ch < 2; ++ch)
                toTap.readBlock (line[ch], echo[ch] + start, m);
            if (delayXfade < 1.0f)
            {
                for (int ch = 0; ch < 2; ++ch)
                    fromTap.readBlock (line[ch], fromEcho[ch] + start, m);
                for (int i = start; i < start + m; ++i)
                {
                    // Outside a crossfade only the newest time is heard.
                    const float xf = stepCrossfade();
                    if (xf < 1.0f)
                        for (int ch = 0; ch < 2; ++ch)
                            echo[ch][i] = fromEcho[ch][i] + (echo[ch][i] - fromEcho[ch][i]) * xf;
                }
            }
            for (int i = start; i < start + m; ++i)
            {
                const Float2 wet = feed (pairOf (echo[0][i], echo[1][i]), left[i], right[i], written[0][i], written[1][i]);
                echo[0][i] = wet[0];
                echo[1][i] = wet[1];
            }
            for (int ch = 0; ch < 2; ++ch)
                line[ch].writeBlock (written[ch] + start, m);
        }
        rest.noteWriteBlock (written[0], written[1], n);

        // mixTail, four samples at a time.
        const float mixLast = p.last[param::delayMix], mixNow = p.current[param::delayMix];
        const float enabledLast = p.last[param::delayEnabled], enabledNow = p.current[param::delayEnabled];
        float* io[2] = { left, right };
        inGroupsOfFour (n, [&] (int i, int m) {
            const Float4 t = rampPositions (i, n);
            const Float4 mix = ramp4 (mixLast, mixNow, t) * 0.01f;
            const Float4 dryGain = 1.0f - mix * ramp4 (enabledLast, enabledNow, t);
            const Float4 wetGain = mix * load4 (duckGain + i);
            for (int ch = 0; ch < 2; ++ch)
                storeGroup (io[ch] + i, loadGroup (io[ch] + i, m) * dryGain + load4 (echo[ch] + i) * wetGain, m);
        });
    }

    // Once every slot a read can reach holds a zero and the filters have settled (the echoes
    // died away and nothing more came in), the delay rests.
    if (p.mayRest && rest.zeroRun > 0 && readsOnlyZeros (0) && lowCut.settledAtZero() && highCut.settledAtZero())
    {
        rest.active = true;
        rest.pendingSamples = 0;
    }
}

void Delay::process (float& left, float& right, float t, const ChunkParameters& p) noexcept
{
    const float xf = stepCrossfade();
    float echoes[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        const float to = toTap.read (line[ch]);
        // Outside a crossfade only the newest time is heard.
        if (xf >= 1.0f)
            echoes[ch] = to;
        else
        {
            const float from = fromTap.read (line[ch]);
            echoes[ch] = from + (to - from) * xf;
        }
    }

    // As the chunk form ducks.
    float duck;
    ducker.gains (&left, &right, &duck, 1);
    float writeL, writeR;
    const Float2 wet = feed (pairOf (echoes[0], echoes[1]), left, right, writeL, writeR);
    line[0].write (writeL);
    line[1].write (writeR);
    rest.noteWrites (magnitudeBits (writeL) | magnitudeBits (writeR));

    mixTail (left, right, wet[0], wet[1], p.ramp (param::delayMix, t) * 0.01f, p.ramp (param::delayEnabled, t), duck);
}
} // namespace fenwa
