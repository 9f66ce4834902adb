#include "engine/Reverb.h"

#include "engine/Oscillators.h"
#include "engine/TailFeed.h"

#include <algorithm>
#include <cmath>

namespace fenwa
{
namespace
{
// Per type "Room", "Plate", "Hall": network length factor and all-pass gain.
constexpr double typeLengthFactor[] = { 0.55, 0.85, 1.25 };
constexpr float typeAllpassGain[] = { 0.55f, 0.7f, 0.6f };

constexpr double networkBaseMs[Reverb::lineCount] = { 29.7, 37.1, 41.1, 43.7, 53.1, 59.3, 67.7, 73.9 };
constexpr double diffuserBaseMs[Reverb::diffuserCount] = { 4.7, 6.1, 8.3, 11.7 };
constexpr double rightDiffuserStretch = 1.07;

constexpr float invSqrt8 = 0.35355338f;

// The feed passes unchanged up to +12 dBFS (a loud signal stays well below: factory presets
// fed at 0 dBFS reach about 0.7) and bends smoothly towards +18 dBFS above it. The network keeps
// whatever it is fed for the whole decay, so without a bound a burst of huge input would pin the
// output at the limiter for many decay times.
constexpr float feedKnee = 4.0f, feedLimit = 8.0f;

inline float boundFeed (float x) noexcept
{
    const float magnitude = std::fabs (x);
    if (magnitude <= feedKnee)
        return x;
    const float bent = feedKnee + (feedLimit - feedKnee) * std::tanh ((magnitude - feedKnee) / (feedLimit - feedKnee));
    return x < 0.0f ? -bent : bent;
}

// In-place Hadamard transform of order 8 (Sylvester ordering), unscaled: butterflies at spans
// 1, 2 and 4.
inline void hadamard8 (float (&v)[8]) noexcept
{
    const float a0 = v[0] + v[1], a1 = v[0] - v[1], a2 = v[2] + v[3], a3 = v[2] - v[3];
    const float a4 = v[4] + v[5], a5 = v[4] - v[5], a6 = v[6] + v[7], a7 = v[6] - v[7];
    const float b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
    const float b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
    v[0] = b0 + b4; v[1] = b1 + b5; v[2] = b2 + b6; v[3] = b3 + b7;
    v[4] = b0 - b4; v[5] = b1 - b5; v[6] = b2 - b6; v[7] = b3 - b7;
}
} // namespace

template <typename Visit>
void Reverb::forEachRing (Visit&& visit)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        visit (predelayLine[ch]);
        for (auto& d : diffusers[ch])
            visit (d);
    }
    for (auto& l : network)
        visit (l);
}

void Reverb::prepare (double rate)
{
    sampleRate = rate;
    for (int ch = 0; ch < 2; ++ch)
    {
        shimmerLine[ch].resize ((int) (0.1 * sampleRate) + 8);
        predelayLine[ch].resize ((int) (0.21 * sampleRate) + 8);
        for (auto& d : diffusers[ch])
            d.resize ((int) (0.02 * sampleRate) + 8);
    }
    for (auto& l : network)
        l.resize ((int) (0.15 * sampleRate) + 8);
    shimmerWindow = 0.08 * sampleRate;
    reset();
}

void Reverb::flush() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        shimmerLine[ch].clear();
        predelayLine[ch].clear();
        for (auto& d : diffusers[ch])
            d.clear();
    }
    lowCut.clear();
    for (auto& l : network)
        l.clear();
    std::fill (std::begin (dampState), std::end (dampState), 0.0f);
    rest.clear();
}

void Reverb::reset()
{
    flush();
    shimmerHighPass.clear();
    shimmerLowPass.clear();
    ducker.env = 0.0f;
    shimmerCycle.reset();
    shimmerZeroRun = 0;
    shimmerFiltersStale = false;
}

void Reverb::advance() noexcept
{
    shimmerCycle.advance();
}

void Reverb::setup (const ChunkParameters& p)
{
    catchUpResting();
    const int type = std::clamp (p.rawChoice (param::reverbType), 0, 2);
    const double sizeFactor = 0.6 + 0.008 * (double) p.value (param::reverbSize);
    const double decaySeconds = (double) p.value (param::reverbDecay);
    for (int j = 0; j < lineCount; ++j)
    {
        const int length = (int) (networkBaseMs[j] * (0.001 * sampleRate) * typeLengthFactor[type] * sizeFactor);
        loopLengths[j] = length | 1;
        // A 60 dB decay over the decay time, whatever the line's length.
        const auto gain = (float) std::pow (10.0, -3.0 * loopLengths[j] / sampleRate / decaySeconds);
        lineGains[j] = std::min (0.9995f, gain);
        // Read before the write: a read at N - 1 makes a loop of exactly N samples.
        networkTaps[j].set (network[j], (double) (loopLengths[j] - 1));
    }

    const double highCut = std::min ((double) p.value (param::reverbHighcut), 0.45 * sampleRate);
    damping = (float) std::exp (-twoPi * highCut / sampleRate);

    lowCut.set (Biquad::HighPass, sampleRate, p.value (param::reverbLowcut), butterworthQ, 0.0);
    shimmerHighPass.set (Biquad::HighPass, sampleRate, 250.0, butterworthQ, 0.0);
    shimmerLowPass.set (Biquad::LowPass, sampleRate, 8000.0, butterworthQ, 0.0);

    predelayTap.set (predelayLine[0], 0.001 * sampleRate * (double) p.value (param::reverbPredelay));
    for (int k = 0; k < diffuserCount; ++k)
    {
        const double delay = 0.001 * sampleRate * diffuserBaseMs[k];
        diffuserTaps[0][k].set (diffusers[0][k], delay - 1.0);
        diffuserTaps[1][k].set (diffusers[1][k], delay * rightDiffuserStretch - 1.0);
    }
    // A run of m samples reads only what was written before it while m stays within every
    // tap's reach (an interpolated tap also reads the sample one newer than its age).
    const auto reach = [] (const RingTap& tap) { return tap.exact ? tap.age + 1 : tap.age; };
    blockLimit = chunkCapacity;
    for (const auto& tap : networkTaps)
        blockLimit = std::min (blockLimit, reach (tap));
    for (const auto& channelTaps : diffuserTaps)
        for (const auto& tap : channelTaps)
            blockLimit = std::min (blockLimit, reach (tap));
    blockLimit = std::max (blockLimit, 1);
    allpassGain = typeAllpassGain[type];
    inputGain = tailFeedGain (p.value (param::reverbEnabled), p.bypass);
    shimmerAmount = p.value (param::modShimmer) * 0.01f;
    shimmerCycle.start (twoPi / shimmerWindow);
    if (shimmerAmount <= 0.0f)
    {
        // The voice is not computed while unused; it restarts from clear filters.
        shimmerHighPass.clear();
        shimmerLowPass.clear();
    }
    ducker.setup (sampleRate, p.value (param::reverbDuck));
}

void Reverb::startShimmerReads() noexcept
{
    // Two taps sweep from 80 ms down to 0 at one sample per sample (twice the speed: an octave
    // up), half a window apart; each fades out by a raised cosine where it jumps back. Both
    // channels read at the same positions.
    const double s = shimmerPhase();
    const double s2 = s >= 0.5 ? s - 0.5 : s + 0.5;
    shimmerFade = (float) (0.5 - 0.5 * shimmerCycle.cosine);
    shimmerTaps[0].set (shimmerLine[0], (1.0 - s) * shimmerWindow);
    shimmerTaps[1].set (shimmerLine[0], (1.0 - s2) * shimmerWindow);
}

Double2 Reverb::shimmerVoice() noexcept
{
    if (shimmerFiltersStale)
    {
        shimmerHighPass.clear();
        shimmerLowPass.clear();
        shimmerFiltersStale = false;
    }
    Double2 mixed;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float a = shimmerTaps[0].read (shimmerLine[ch]);
        const float b = shimmerTaps[1].read (shimmerLine[ch]);
        mixed[ch] = a * shimmerFade + b * (1.0f - shimmerFade);
    }
    return shimmerLowPass.process (shimmerHighPass.process (mixed));
}

bool Reverb::memoriesHoldOnlyZeros() noexcept
{
    // Every slot that a read can reach was written with a zero (taps older than the writes
    // since the last clear read as silence), and the low cuts have settled to zero.
    bool zero = true;
    forEachRing ([&] (const Ring& ring) { zero = zero && rest.covers (ring); });
    return zero && lowCut.settledAtZero();
}

void Reverb::startResting() noexcept
{
    rest.active = true;
    rest.pendingSamples = 0;
}

void Reverb::catchUpResting() noexcept
{
    if (rest.pendingSamples == 0)
        return;
    forEachRing ([this] (Ring& ring) { rest.catchUp (ring); });
    rest.pendingSamples = 0;
}

void Reverb::mixInto (float& left, float& right, float wetL, float wetR, float t, const ChunkParameters& p) noexcept
{
    const float duckGain = ducker.gain (left, right);
    mixTail (left, right, wetL, wetR, p.ramp (param::reverbMix, t) * 0.01f, p.ramp (param::reverbEnabled, t), duckGain);
}

void Reverb::process (float* left, float* right, const ChunkParameters& p) noexcept
{
    const int n = p.numSamples;
    if (rest.active)
    {
        const bool silentIn = allZero (left, right, n);
        const bool shimmerSilent = shimmerAmount <= 0.0f
                                   || (shimmerZeroRun >= shimmerLine[0].filled && shimmerZeroRun >= shimmerLine[1].filled
                                       && shimmerHighPass.settledAtZero() && shimmerLowPass.settledAtZero());
        if (inputGain == 0.0f || (silentIn && shimmerSilent))
        {
            // Nothing reaches the network: its reads stay zero, so only the positions move on.
            // The shimmer lines keep their recent input for when the network wakes up.
            rest.pendingSamples += n;
            if (silentIn && shimmerZeroRun >= shimmerLine[0].filled && shimmerZeroRun >= shimmerLine[1].filled)
            {
                shimmerLine[0].skipZeros (n);
                shimmerLine[1].skipZeros (n);
                shimmerZeroRun = std::min (shimmerZeroRun + n, 1 << 30);
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    shimmerLine[0].write (left[i]);
                    shimmerLine[1].write (right[i]);
                    const std::uint32_t in = magnitudeBits (left[i]) | magnitudeBits (right[i]);
                    shimmerZeroRun = in != 0 ? 0 : std::min (shimmerZeroRun + 1, 1 << 30);
                }
                shimmerFiltersStale = shimmerAmount > 0.0f;
            }
            for (int i = 0; i < n; ++i)
                ducker.follow (left[i], right[i]);
            mixSilentTail (left, right, p, param::reverbMix, param::reverbEnabled);
            shimmerCycle.skip (n);
            return;
        }
    }
    for (int i = 0; i < n; ++i)
    {
        const std::uint32_t in = magnitudeBits (left[i]) | magnitudeBits (right[i]);
        shimmerZeroRun = in != 0 ? 0 : std::min (shimmerZeroRun + 1, 1 << 30);
        feedOf (left[i], right[i], feed[0][i], feed[1][i]);
        advance();
    }

    // A resting network stays at rest until the first sample that feeds it.
    int begin = 0;
    if (rest.active)
    {
        while (begin < n && feed[0][begin] == 0.0f && feed[1][begin] == 0.0f)
            ++begin;
        rest.pendingSamples += begin;
        std::fill (wet[0], wet[0] + begin, 0.0f);
        std::fill (wet[1], wet[1] + begin, 0.0f);
        if (begin < n)
        {
            catchUpResting();
            rest.clear();
        }
    }
    runNetwork (begin, n);
    for (int i = 0; i < n; ++i)
        mixInto (left[i], right[i], wet[0][i], wet[1][i], (float) (i + 1) / (float) n, p);

    // Once every memory holds only zeros (the tail died away after the feed stopped or fell
    // silent), the network rests. Resting from the end of the chunk instead of the sample where
    // that first held changes nothing that is heard: the samples between computed only zeros.
    if (begin < n)
    {
        for (int i = begin; i < n; ++i)
            rest.noteWrites (writtenBits[i]);
        if (rest.zeroRun > 0 && skipWhileSilent && p.mayRest && memoriesHoldOnlyZeros())
            startResting();
    }
}

void Reverb::runNetwork (int begin, int end) noexcept
{
    // Stage by stage over runs of blockLimit samples: each ring is read and written in the
    // same order as sample by sample, and the eight lines are read and written as blocks.
    const float g = allpassGain;
    for (int b = begin; b < end;)
    {
        const int m = std::min (blockLimit, end - b);
        std::uint32_t* bits = writtenBits + b;
        for (int i = 0; i < m; ++i)
            bits[i] = magnitudeBits (feed[0][b + i]) | magnitudeBits (feed[1][b + i]);
        for (int i = 0; i < m; ++i)
        {
            Double2 delayed;
            for (int ch = 0; ch < 2; ++ch)
            {
                predelayLine[ch].write (feed[ch][b + i]);
                delayed[ch] = predelayTap.read (predelayLine[ch]);
            }
            const Double2 cut = lowCut.process (delayed);
            diffusedPair[0][i] = (float) cut[0];
            diffusedPair[1][i] = (float) cut[1];
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            float* const diffused = diffusedPair[ch];
            for (int k = 0; k < diffuserCount; ++k)
            {
                diffuserTaps[ch][k].readBlock (diffusers[ch][k], taps, m);
                for (int i = 0; i < m; ++i)
                {
                    const float u = diffused[i];
                    const float v = taps[i] - g * u;
                    const float w = u + g * v;
                    writes[i] = w;
                    bits[i] |= magnitudeBits (w);
                    diffused[i] = v;
                }
                diffusers[ch][k].writeBlock (writes, m);
            }
            // The network's input waits where the wet output goes.
            std::copy (diffused, diffused + m, wet[ch] + b);
        }

        for (int j = 0; j < lineCount; ++j)
            networkTaps[j].readBlock (network[j], lineReads[j], m);
        const float keep = damping, take = 1.0f - damping;
        float state[lineCount], gains[lineCount];
        std::copy (std::begin (dampState), std::end (dampState), state);
        std::copy (std::begin (lineGains), std::end (lineGains), gains);
        for (int i = 0; i < m; ++i)
        {
            float r[lineCount], v[lineCount];
            std::uint32_t written = 0;
            for (int j = 0; j < lineCount; ++j)
            {
                r[j] = lineReads[j][i];
                state[j] = keep * state[j] + take * r[j];
                written |= magnitudeBits (state[j]);
                v[j] = gains[j] * state[j];
            }
            // The left input enters like an addition to v4, the right like one to v1, before mixing.
            v[4] += wet[0][b + i];
            v[1] += wet[1][b + i];
            hadamard8 (v);
            for (int j = 0; j < lineCount; ++j)
            {
                const float w = v[j] * invSqrt8;
                lineWrites[j][i] = w;
                written |= magnitudeBits (w);
            }
            bits[i] |= written;
            wet[0][b + i] = invSqrt8 * (r[0] + r[1] + r[2] + r[3] - r[4] - r[5] - r[6] - r[7]);
            wet[1][b + i] = invSqrt8 * (r[0] - r[1] + r[2] - r[3] + r[4] - r[5] + r[6] - r[7]);
        }
        std::copy (state, state + lineCount, dampState);
        for (int j = 0; j < lineCount; ++j)
            network[j].writeBlock (lineWrites[j], m);
        b += m;
    }
}

void Reverb::feedOf (float left, float right, float& feedLeft, float& feedRight) noexcept
{
    const float x[2] = { left, right };
    float out[2] { 0.0f, 0.0f };
    if (inputGain == 0.0f)
    {
        // Nothing enters: the voice is not needed, only its recent input.
        shimmerLine[0].write (x[0]);
        shimmerLine[1].write (x[1]);
        shimmerFiltersStale = shimmerFiltersStale || shimmerAmount > 0.0f;
    }
    else
    {
        if (shimmerAmount > 0.0f)
            startShimmerReads();
        shimmerLine[0].write (x[0]);
        shimmerLine[1].write (x[1]);
        const Double2 shimmer = shimmerAmount > 0.0f ? shimmerVoice() : Double2 {};
        for (int ch = 0; ch < 2; ++ch)
            out[ch] = boundFeed ((x[ch] + (float) shimmer[ch] * 0.35f * shimmerAmount) * inputGain);
    }
    feedLeft = out[0];
    feedRight = out[1];
}

void Reverb::process (float& left, float& right, float t, const ChunkParameters& p) noexcept
{
    feedOf (left, right, feed[0][0], feed[1][0]);

    // With only zeros in every memory and zeros coming in, every read, filter output and write
    // is zero (the switched-off reverb after its tail has died away): only the positions move.
    if (rest.active)
    {
        if (feed[0][0] == 0.0f && feed[1][0] == 0.0f)
        {
            ++rest.pendingSamples;
            mixInto (left, right, 0.0f, 0.0f, t, p);
            return;
        }
        catchUpResting();
        rest.clear();
    }
    runNetwork (0, 1);
    mixInto (left, right, wet[0][0], wet[1][0], t, p);
    rest.noteWrites (writtenBits[0]);
    if (rest.zeroRun > 0 && skipWhileSilent && p.mayRest && memoriesHoldOnlyZeros())
        startResting();
}
} // namespace fenwa
