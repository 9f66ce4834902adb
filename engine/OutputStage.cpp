#include "engine/OutputStage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fenwa
{
void OutputStage::prepare (double rate, int lookaheadSamples)
{
    sampleRate = rate;
    lookahead = lookaheadSamples;
    for (auto& line : limiterDelay)
        line.resize (lookahead + 16);
    lookaheadTap.set (limiterDelay[0], (double) lookahead);
    // The queue holds at most lookahead + 1 entries; one spare slot keeps head and tail apart.
    peakWindow.assign ((std::size_t) lookahead + 2, Peak { 0, 0.0f });
    reset();
}

void OutputStage::reset()
{
    for (auto& line : limiterDelay)
        line.clear();
    peakHead = peakCount = 0;
    sampleCounter = 0;
    limiterGain = 1.0f;
    ditherSeed[0] = 1234567u;
    ditherSeed[1] = 7654321u;
}

void OutputStage::setup (const ChunkParameters& p)
{
    ceilingGain = decibelsToGain (p.value (param::outputCeiling));
    release = (float) std::exp (-1.0 / (0.08 * sampleRate));
    width = p.value (param::outputWidth) * 0.01f;
    sumToMono = p.rawSwitch (param::outputMono) || p.rawSwitch (param::outputRouting);
    invert = p.rawSwitch (param::outputPhase);
    limiterOn = p.value (param::outputLimiter) > 0.5f;
    ditherOn = p.rawSwitch (param::outputDither);
    lsb = p.raw (param::outputDither) < 1.5f ? 1.0f / 32768.0f : 1.0f / 8388608.0f;
}

float OutputStage::slidingMaximum (float peak) noexcept
{
    const std::size_t size = peakWindow.size();
    auto slot = [size] (std::size_t position) { return position >= size ? position - size : position; };

    while (peakCount > 0 && peakWindow[peakHead].index + (std::uint64_t) lookahead < sampleCounter)
    {
        peakHead = slot (peakHead + 1);
        --peakCount;
    }
    // Equal peaks are dropped too, so the newest of them stays longest.
    while (peakCount > 0 && peakWindow[slot (peakHead + peakCount - 1)].level <= peak)
        --peakCount;
    peakWindow[slot (peakHead + peakCount)] = Peak { sampleCounter, peak };
    ++peakCount;
    ++sampleCounter;
    return peakWindow[peakHead].level;
}

float OutputStage::dither (float y, std::uint32_t& seed, float lsb) noexcept
{
    auto step = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    const std::uint32_t u1 = step();
    const std::uint32_t u2 = step();
    const float r1 = (float) (u1 >> 8) * (1.0f / 16777216.0f);
    const float r2 = (float) (u2 >> 8) * (1.0f / 16777216.0f);
    return std::round (y / lsb + r1 - r2) * lsb;
}

void OutputStage::process (float& left, float& right, float dryLeft, float dryRight, float t, const ChunkParameters& p) noexcept
{
    const float mix = p.ramp (param::outputMix, t) * 0.01f;
    float l = dryLeft + (left - dryLeft) * mix;
    float r = dryRight + (right - dryRight) * mix;

    // Unit width on a stereo output leaves the pair as it is, exactly.
    if (sumToMono || width != 1.0f)
    {
        const float mid = (l + r) * 0.5f;
        const float side = sumToMono ? 0.0f : (l - r) * 0.5f * width;
        l = mid + side;
        r = mid - side;
    }

    float g = p.rampGain (param::outputLevel, t);
    if (invert)
        g = -g;
    l *= g;
    r *= g;

    limiterDelay[0].write (l);
    limiterDelay[1].write (r);
    const float windowMax = slidingMaximum (std::max (std::fabs (l), std::fabs (r)));

    // Instant attack; the peak reaches the output lookahead samples after it entered the window,
    // so the gain is already down when it leaves the delay. The gain is tracked even when off.
    const float target = std::min (1.0f, ceilingGain / std::max (windowMax, 1.0e-9f));
    limiterGain = target < limiterGain ? target : release * limiterGain + (1.0f - release) * target;

    float* out[2] = { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        float y = lookaheadTap.read (limiterDelay[ch]);
        if (limiterOn)
            y = std::clamp (y * limiterGain, -ceilingGain, ceilingGain);
        if (ditherOn)
            y = dither (y, ditherSeed[ch], lsb);
        // The last of a decaying tail can fall below the normal range when the caller runs
        // without flush-to-zero; it leaves as silence.
        if (std::fabs (y) < std::numeric_limits<float>::min())
            y = 0.0f;
        *out[ch] = y;
    }
}

void OutputStage::process (float* left, float* right, const float* dryLeft, const float* dryRight, const ChunkParameters& p) noexcept
{
    const int n = p.numSamples;
    for (int i = 0; i < n; ++i)
        process (left[i], right[i], dryLeft[i], dryRight[i], (float) (i + 1) / (float) n, p);
}

float OutputStage::limiterReductionDb() const noexcept
{
    return -20.0f * std::log10 (std::fmax (limiterGain, 1.0e-9f));
}
} // namespace fenwa
