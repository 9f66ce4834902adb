#include "engine/Delay.h"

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
    for (int ch = 0; ch < 2; ++ch)
    {
        line[ch].clear();
        lowCut[ch].clear();
        highCut[ch].clear();
    }
    ducker.env = 0.0f;
    delayFrom = -1.0;
    delayXfade = 1.0f;
    rest.clear();
}

void Delay::flush() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        line[ch].clear();
        lowCut[ch].clear();
        highCut[ch].clear();
    }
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

    lowCut[0].set (Biquad::HighPass, sampleRate, p.value (param::delayLowcut), butterworthQ, 0.0);
    highCut[0].set (Biquad::LowPass, sampleRate, p.value (param::delayHighcut), butterworthQ, 0.0);
    lowCut[1].copyCoefficients (lowCut[0]);
    highCut[1].copyCoefficients (highCut[0]);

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

void Delay::process (float* left, float* right, const ChunkParameters& p) noexcept
{
    const int n = p.numSamples;
    if (rest.active)
    {
        if ((inputGain == 0.0f || allZero (left, right, n)) && readsOnlyZeros (rest.pendingSamples))
        {
            rest.pendingSamples += n;
            for (int i = 0; i < n; ++i)
            {
                ducker.follow (left[i], right[i]);
                delayXfade = std::min (1.0f, delayXfade + xfadeStep);
            }
            mixSilentTail (left, right, p, param::delayMix, param::delayEnabled);
            return;
        }
        // Older echoes may still lie beyond the reach of the reads: the skipped zeros are written.
        for (auto& l : line)
            l.writeZeros (rest.pendingSamples);
        rest.clear();
    }

    for (int i = 0; i < n; ++i)
        process (left[i], right[i], (float) (i + 1) / (float) n, p);

    // Once every slot a read can reach holds a zero and the filters have settled (the echoes
    // died away and nothing more came in), the delay rests.
    if (rest.zeroRun > 0 && readsOnlyZeros (0))
    {
        bool settled = true;
        for (int ch = 0; ch < 2; ++ch)
            settled = settled && lowCut[ch].settledAtZero() && highCut[ch].settledAtZero();
        if (settled)
        {
            rest.active = true;
            rest.pendingSamples = 0;
        }
    }
}

void Delay::process (float& left, float& right, float t, const ChunkParameters& p) noexcept
{
    const float xf = delayXfade;
    float echo[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        const float to = toTap.read (line[ch]);
        // Outside a crossfade only the newest time is heard.
        if (xf >= 1.0f)
            echo[ch] = to;
        else
        {
            const float from = fromTap.read (line[ch]);
            echo[ch] = from + (to - from) * xf;
        }
    }
    delayXfade = std::min (1.0f, delayXfade + xfadeStep);

    const float duckGain = ducker.gain (left, right);

    const float wetL = highCut[0].processSample (lowCut[0].processSample (echo[0]));
    const float wetR = highCut[1].processSample (lowCut[1].processSample (echo[1]));

    float inL = left, inR = right, fbL = wetL * feedback, fbR = wetR * feedback;
    if (pingPong)
    {
        inL = (left + right) * 0.5f;
        inR = 0.0f;
        fbL = wetR * feedback;
        fbR = wetL * feedback;
    }
    const float writeL = inL * inputGain + softLimit (fbL), writeR = inR * inputGain + softLimit (fbR);
    line[0].write (writeL);
    line[1].write (writeR);
    rest.noteWrites (magnitudeBits (writeL) | magnitudeBits (writeR));

    mixTail (left, right, wetL, wetR, p.ramp (param::delayMix, t) * 0.01f, p.ramp (param::delayEnabled, t), duckGain);
}
} // namespace fenwa
