#include "engine/Chorus.h"

#include "engine/Oscillators.h"

#include <cmath>

namespace fenwa
{
void Chorus::prepare (double rate)
{
    sampleRate = rate;
    for (auto& l : line)
        l.resize ((int) (0.025 * sampleRate) + 8);
    reset();
}

void Chorus::reset()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        line[ch].clear();
        lowCut[ch].clear();
        highCut[ch].clear();
    }
    oscillator.reset();
    idle = false;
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
    if (idle)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            line[ch].clear();
            lowCut[ch].clear();
            highCut[ch].clear();
        }
        idle = false;
    }
    for (int i = 0; i < n; ++i)
    {
        const float t = (float) (i + 1) / (float) n;
        left[i] = process (0, left[i], t, p);
        right[i] = process (1, right[i], t, p);
        oscillator.advance();
    }
}

void Chorus::advance() noexcept
{
    oscillator.advance();
}

void Chorus::setup (const ChunkParameters& p)
{
    lowCut[0].set (Biquad::HighPass, sampleRate, p.value (param::chorusLowcut), butterworthQ, 0.0);
    highCut[0].set (Biquad::LowPass, sampleRate, p.value (param::chorusHighcut), butterworthQ, 0.0);
    lowCut[1].copyCoefficients (lowCut[0]);
    highCut[1].copyCoefficients (highCut[0]);

    depthSeconds = (double) (p.value (param::chorusDepth) * 0.006f * 0.01f);
    oscillator.start (twoPi * (double) p.value (param::chorusRate) / sampleRate);
}

float Chorus::process (int channel, float x, float t, const ChunkParameters& p) noexcept
{
    line[channel].write (x);
    // sin (phase + pi / 2) = cos (phase): the right channel runs a quarter period ahead.
    const double delay = sampleRate * (0.012 + depthSeconds * (channel == 0 ? oscillator.sine : oscillator.cosine));
    const float wet = highCut[channel].processSample (lowCut[channel].processSample (readRing (line[channel], delay)));
    const float amount = p.ramp (param::chorusEnabled, t) * (p.ramp (param::chorusMix, t) * 0.01f);
    return x * (1.0f - amount) + wet * amount; // exact dry at 0, exact wet at 1
}
} // namespace fenwa
