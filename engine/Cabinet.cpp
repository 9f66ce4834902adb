#include "engine/Cabinet.h"

#include <algorithm>
#include <cmath>

namespace fenwa
{
namespace
{
// Early reflections: delays in ms per channel (left and right differ for width) and their gains.
constexpr double tapMs[2][Cabinet::numTaps] = { { 11, 23, 37, 53 }, { 13, 29, 41, 59 } };
constexpr float tapGain[Cabinet::numTaps] = { 0.22f, 0.16f, 0.10f, 0.06f };
constexpr float roomSizeScale[3] = { 0.6f, 1.0f, 1.7f };  // "Small", "Medium", "Large"
} // namespace

Cabinet::ModelSettings Cabinet::modelAt (float model)
{
    // Linear interpolation between "Bloom 2x12", "Fenwa 1x12" and "Obsidian 4x12".
    const float m = std::clamp (model, 0.0f, 2.0f);
    if (m < 1.0f)
        return { 80.0f + 25.0f * m, 6500.0f - 800.0f * m, 1800.0f - 500.0f * m, -3.0f + 5.0f * m };
    const float u = m - 1.0f;
    return { 105.0f - 40.0f * u, 5700.0f - 900.0f * u, 1300.0f - 350.0f * u, 2.0f - 6.0f * u };
}

Cabinet::MicSettings Cabinet::micAt (float type, float positionPercent)
{
    // Between "Condenser 87", "Ribbon 121" and "Dynamic 57"; moving off-axis (position towards
    // 100) halves the top end and lowers the presence peak by 3 dB.
    const float k = std::clamp (type, 0.0f, 2.0f);
    const float position = positionPercent * 0.01f;
    float base, peak, gain;
    if (k < 1.0f)
    {
        base = 12500.0f - 6000.0f * k;
        peak = 3500.0f - 1800.0f * k;
        gain = 1.0f - 3.0f * k;
    }
    else
    {
        const float u = k - 1.0f;
        base = 6500.0f + 2500.0f * u;
        peak = 1700.0f + 2500.0f * u;
        gain = -2.0f + 6.0f * u;
    }
    return { base * (1.0f - 0.5f * position), peak, gain - 3.0f * position };
}

void Cabinet::prepare (double rate)
{
    sampleRate = rate;
    for (auto& line : roomLine)
        line.resize ((int) (0.12 * sampleRate) + 8);
    reset();
}

void Cabinet::reset()
{
    idle = false;
    for (auto& f : cabFilters)
        f.clear();
    for (auto& f : micFilters)
        f.clear();
    roomFilter.clear();
    for (auto& line : roomLine)
        line.clear();
}

void Cabinet::setup (const ChunkParameters& p)
{
    const auto model = modelAt (p.value (param::cabModel));
    cabFilters[modelHighPass].set (Biquad::HighPass, sampleRate, model.highPassHz, butterworthQ, 0.0);
    cabFilters[modelLowPass].set (Biquad::LowPass, sampleRate, model.lowPassHz, butterworthQ, 0.0);
    cabFilters[modelPeak].set (Biquad::Peak, sampleRate, model.peakHz, 0.8, model.peakDb);

    const int micType[2] = { param::cabMic1, param::cabMic2 };
    const int micPosition[2] = { param::cabPosition1, param::cabPosition2 };
    for (int m = 0; m < 2; ++m)
    {
        const auto mic = micAt (p.value (micType[m]), p.value (micPosition[m]));
        micFilters[2 * m].set (Biquad::LowPass, sampleRate, mic.lowPassHz, butterworthQ, 0.0);
        micFilters[2 * m + 1].set (Biquad::Peak, sampleRate, mic.peakHz, peakQ, mic.peakDb);
    }

    cabFilters[lowCut].set (Biquad::HighPass, sampleRate, p.value (param::cabLowcut), butterworthQ, 0.0);
    cabFilters[highCut].set (Biquad::LowPass, sampleRate, p.value (param::cabHighcut), butterworthQ, 0.0);
    roomFilter.set (Biquad::LowPass, sampleRate, 6000.0, butterworthQ, 0.0);

    balance = p.value (param::cabMicBalance) * 0.01f;
    roomWet = p.value (param::cabRoom) * 0.005f;
    const float size = roomSizeScale[std::clamp (p.rawChoice (param::cabRoomSize), 0, 2)];
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < numTaps; ++k)
        {
            tapDelays[ch][k] = tapMs[ch][k] * 0.001 * sampleRate * (double) size;
            roomTaps[ch][k].set (roomLine[ch], tapDelays[ch][k]);
        }
    levelLast = p.lastGain[param::cabLevel];
    levelNew = p.currentGain[param::cabLevel];
}

void Cabinet::process (float* left, float* right, const ChunkParameters& p)
{
    if (p.zeroThroughout (param::cabEnabled))
    {
        idle = true;
        return;
    }
    if (idle)
    {
        // Whatever the filters and the room held when the cabinet went off is long out of date.
        reset();
    }
    const int n = p.numSamples;
    for (int i = 0; i < n; ++i)
        process (left[i], right[i], (float) (i + 1) / (float) n, p);
}

void Cabinet::process (float& left, float& right, float t, const ChunkParameters& p)
{
    const float x[2] = { left, right };
    const Double2 speaker = cabFilters[modelPeak].process (
        cabFilters[modelLowPass].process (cabFilters[modelHighPass].process (pairOf (x[0], x[1]))));
    const Double2 mic1 = micFilters[mic1Peak].process (micFilters[mic1LowPass].process (speaker));
    const Double2 mic2 = micFilters[mic2Peak].process (micFilters[mic2LowPass].process (speaker));

    float mic[2], reflections[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        const float m1 = (float) mic1[ch], m2 = (float) mic2[ch];
        mic[ch] = m1 + (m2 - m1) * balance;
        auto& line = roomLine[ch];
        line.write (mic[ch]);
        float sum = 0.0f;
        for (int k = 0; k < numTaps; ++k)
            sum += tapGain[k] * roomTaps[ch][k].read (line);
        reflections[ch] = sum;
    }

    const Double2 room = roomFilter.process (pairOf (reflections[0], reflections[1]));
    const Double2 wet = cabFilters[highCut].process (cabFilters[lowCut].process (
        pairOf (mic[0] + (float) room[0] * roomWet, mic[1] + (float) room[1] * roomWet)));

    const float mix = p.ramp (param::cabMix, t) * 0.01f;
    const float level = levelLast + (levelNew - levelLast) * t;
    const float enabled = p.ramp (param::cabEnabled, t);
    float* const out[2] = { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float mixed = (x[ch] + ((float) wet[ch] - x[ch]) * mix) * level;
        *out[ch] = x[ch] + (mixed - x[ch]) * enabled;
    }
}
} // namespace fenwa
