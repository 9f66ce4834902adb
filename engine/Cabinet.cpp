#include "engine/Cabinet.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenwa
{
namespace
{
// Early reflections: delays in ms per channel (left and right differ for width) and their gains.
constexpr double tapMs[2][Cabinet::numTaps] = { { 11, 23, 37, 53 }, { 13, 29, 41, 59 } };
constexpr float tapGain[Cabinet::numTaps] = { 0.22f, 0.16f, 0.10f, 0.06f };
constexpr float roomSizeScale[3] = { 0.6f, 1.0f, 1.7f };  // "Small", "Medium", "Large"

// Four lanes: two filters of a pair (wide units take them as one vector). Never passed to a
// function that is not inlined, so the baseline ABI of such vectors never matters (the kernel
// body below hands them between these helpers too).
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Double4 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));

FENWA_KERNEL_BODY Double2 widen (Float2 x) noexcept { return __builtin_convertvector (x, Double2); }
FENWA_KERNEL_BODY Float2 narrow (Double2 x) noexcept { return __builtin_convertvector (x, Float2); }

// Two StereoBiquads side by side (lanes: first left, first right, second left, second right),
// each lane computing exactly what StereoBiquad::process computes; wide units take both at once.
struct BiquadPair
{
    Double4 b0, b1, b2, a1, a2, z1, z2;

    FENWA_KERNEL_BODY static Double4 join (Double2 first, Double2 second) noexcept { return Double4 { first[0], first[1], second[0], second[1] }; }

    FENWA_KERNEL_BODY BiquadPair (const StereoBiquad& first, const StereoBiquad& second) noexcept
        : b0 (join (first.b0, second.b0)), b1 (join (first.b1, second.b1)), b2 (join (first.b2, second.b2)),
          a1 (join (first.a1, second.a1)), a2 (join (first.a2, second.a2)), z1 (join (first.z1, second.z1)),
          z2 (join (first.z2, second.z2))
    {
    }

    FENWA_KERNEL_BODY void storeStates (StereoBiquad& first, StereoBiquad& second) const noexcept
    {
        first.z1 = Double2 { z1[0], z1[1] };
        first.z2 = Double2 { z2[0], z2[1] };
        second.z1 = Double2 { z1[2], z1[3] };
        second.z2 = Double2 { z2[2], z2[3] };
    }

    FENWA_KERNEL_BODY Float4 processToFloat (Double4 x) noexcept
    {
        const Double4 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return __builtin_convertvector (y, Float4);
    }

    FENWA_KERNEL_BODY Double4 process (Double4 x) noexcept { return __builtin_convertvector (processToFloat (x), Double4); }
};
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
    rest.clear();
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
    // The designs follow only these values (and the rate): while they hold still, the filters
    // keep the coefficients they have.
    const float designValues[numDesignValues] = { p.value (param::cabModel), p.value (param::cabMic1), p.value (param::cabPosition1),
                                                  p.value (param::cabMic2), p.value (param::cabPosition2), p.value (param::cabLowcut),
                                                  p.value (param::cabHighcut) };
    if (designed.changes (sampleRate, designValues))
    {
        const auto model = modelAt (designValues[0]);
        cabFilters[modelHighPass].set (Biquad::HighPass, sampleRate, model.highPassHz, butterworthQ, 0.0);
        cabFilters[modelLowPass].set (Biquad::LowPass, sampleRate, model.lowPassHz, butterworthQ, 0.0);
        cabFilters[modelPeak].set (Biquad::Peak, sampleRate, model.peakHz, 0.8, model.peakDb);
        for (int m = 0; m < 2; ++m)
        {
            const auto mic = micAt (designValues[1 + 2 * m], designValues[2 + 2 * m]);
            micFilters[2 * m].set (Biquad::LowPass, sampleRate, mic.lowPassHz, butterworthQ, 0.0);
            micFilters[2 * m + 1].set (Biquad::Peak, sampleRate, mic.peakHz, peakQ, mic.peakDb);
        }
        cabFilters[lowCut].set (Biquad::HighPass, sampleRate, designValues[5], butterworthQ, 0.0);
        cabFilters[highCut].set (Biquad::LowPass, sampleRate, designValues[6], butterworthQ, 0.0);
        roomFilter.set (Biquad::LowPass, sampleRate, 6000.0, butterworthQ, 0.0);
    }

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
    if (allZero (left, right, n))
    {
        if (rest.active)
        {
            rest.pendingSamples += n;
            return;
        }
    }
    else if (rest.active)
    {
        for (auto& line : roomLine)
            rest.catchUp (line);
        rest.clear();
    }
    runChunk (left, right, p);

    bool settled = p.mayRest && rest.zeroRun > 0 && rest.covers (roomLine[0]) && rest.covers (roomLine[1]) && roomFilter.settledAtZero();
    for (const auto& f : cabFilters)
        settled = settled && f.settledAtZero();
    for (const auto& f : micFilters)
        settled = settled && f.settledAtZero();
    if (settled)
    {
        rest.active = true;
        rest.pendingSamples = 0;
    }
}

void Cabinet::runChunk (float* left, float* right, const ChunkParameters& p)
{
    if (wide::available())
        runChunkWide (left, right, p);
    else
        runChunkBaseline (left, right, p);
}

FENWA_WIDE void Cabinet::runChunkWide (float* left, float* right, const ChunkParameters& p)
{
    runChunkBody (left, right, p);
}

void Cabinet::runChunkBaseline (float* left, float* right, const ChunkParameters& p)
{
    runChunkBody (left, right, p);
}

// Computes what process() of each sample in turn computes. The room taps lie at least `reach`
// samples back, so a run of that many samples reads only what was written before the run.
FENWA_KERNEL_BODY void Cabinet::runChunkBody (float* left, float* right, const ChunkParameters& p)
{
    const int n = p.numSamples;

    // Speaker and microphones one sample at a time through the whole cascade, every state in
    // registers; both microphones hear the speaker at once.
    {
        StereoBiquad highPass = cabFilters[modelHighPass], lowPass = cabFilters[modelLowPass], peak = cabFilters[modelPeak];
        BiquadPair micLowPasses (micFilters[mic1LowPass], micFilters[mic2LowPass]);
        BiquadPair micPeaks (micFilters[mic1Peak], micFilters[mic2Peak]);
        for (int i = 0; i < n; ++i)
        {
            const Double2 s = processInKernel (peak, processInKernel (lowPass, processInKernel (highPass, pairOf (left[i], right[i]))));
            const Float4 m = micPeaks.processToFloat (micLowPasses.process (Double4 { s[0], s[1], s[0], s[1] }));
            const Float4 second = __builtin_shufflevector (m, m, 2, 3, 2, 3);
            const Float4 mixed = m + (second - m) * balance;
            micSignal[0][i] = mixed[0];
            micSignal[1][i] = mixed[1];
        }
        cabFilters[modelHighPass] = highPass;
        cabFilters[modelLowPass] = lowPass;
        cabFilters[modelPeak] = peak;
        micLowPasses.storeStates (micFilters[mic1LowPass], micFilters[mic2LowPass]);
        micPeaks.storeStates (micFilters[mic1Peak], micFilters[mic2Peak]);
    }

    // The run of samples at the chunk's end in which nothing but zeros went into the room.
    rest.noteWriteBlock (micSignal[0], micSignal[1], n);

    // Four samples at a time: the buffers hold whole fours, the samples past n are not used.
    const int fours = (n + 3) / 4;
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& line = roomLine[ch];
        int reach = n;
        for (const auto& tap : roomTaps[ch])
            reach = std::min (reach, std::max (1, tap.reach()));
        for (int start = 0; start < n; start += reach)
        {
            // Each sample is written before its taps are read.
            const int m = std::min (reach, n - start);
            line.write (micSignal[ch][start]);
            for (int k = 0; k < numTaps; ++k)
                roomTaps[ch][k].readBlock (line, tapReads[k] + start, m);
            line.writeBlock (micSignal[ch] + start + 1, m - 1);
        }
        for (int j = 0; j < fours; ++j)
        {
            Float4 r[numTaps];
            for (int k = 0; k < numTaps; ++k)
                std::memcpy (&r[k], tapReads[k] + 4 * j, sizeof (Float4));
            const Float4 sum = 0.0f + tapGain[0] * r[0] + tapGain[1] * r[1] + tapGain[2] * r[2] + tapGain[3] * r[3];
            std::memcpy (reflectionSums[ch] + 4 * j, &sum, sizeof sum);
        }
    }

    // The room, the cuts, the mix, level and switch, one sample at a time.
    {
        StereoBiquad room = roomFilter, cutLow = cabFilters[lowCut], cutHigh = cabFilters[highCut];
        const float mixLast = p.last[param::cabMix], mixNew = p.current[param::cabMix];
        const float enabledLast = p.last[param::cabEnabled], enabledNew = p.current[param::cabEnabled];
        for (int i = 0; i < n; ++i)
        {
            const Float2 reflected = narrow (processInKernel (room, pairOf (reflectionSums[0][i], reflectionSums[1][i])));
            const Float2 mic { micSignal[0][i], micSignal[1][i] };
            const Float2 wet = narrow (processInKernel (cutHigh, processInKernel (cutLow, widen (mic + reflected * roomWet))));

            const float t = (float) (i + 1) / (float) n;
            const float mix = (mixLast + (mixNew - mixLast) * t) * 0.01f;
            const float level = levelLast + (levelNew - levelLast) * t;
            const float enabled = enabledLast + (enabledNew - enabledLast) * t;
            const Float2 x { left[i], right[i] };
            const Float2 mixed = (x + (wet - x) * mix) * level;
            const Float2 out = x + (mixed - x) * enabled;
            left[i] = out[0];
            right[i] = out[1];
        }
        roomFilter = room;
        cabFilters[lowCut] = cutLow;
        cabFilters[highCut] = cutHigh;
    }
}

void Cabinet::process (float& left, float& right, float t, const ChunkParameters& p)
{
    const float x[2] = { left, right };
    const Double2 speaker = cabFilters[modelPeak].process (
        cabFilters[modelLowPass].process (cabFilters[modelHighPass].process (pairOf (x[0], x[1]))));
    const Double2 mic1 = micFilters[mic1Peak].process (micFilters[mic1LowPass].process (speaker));
    const Double2 mic2 = micFilters[mic2Peak].process (micFilters[mic2LowPass].process (speaker));

    float mic[2], reflections[2];
    std::uint32_t written = 0;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float m1 = (float) mic1[ch], m2 = (float) mic2[ch];
        mic[ch] = m1 + (m2 - m1) * balance;
        auto& line = roomLine[ch];
        line.write (mic[ch]);
        written |= magnitudeBits (mic[ch]);
        float sum = 0.0f;
        for (int k = 0; k < numTaps; ++k)
            sum += tapGain[k] * roomTaps[ch][k].read (line);
        reflections[ch] = sum;
    }

    rest.noteWrites (written);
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
