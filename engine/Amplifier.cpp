#include "engine/Amplifier.h"

#include <algorithm>
#include <cmath>

namespace fenwa
{
namespace
{
constexpr double ln2 = 0.69314718055994530942;

// Shaper biases (the asymmetry that gives even harmonics) and tanh of each, in single precision.
constexpr double voicingBias[2] = { 0.03, 0.12 };
constexpr float voicingBiasTanh[2] = { 0.02999100275337696f, 0.11942730098962784f };

// ln cosh x, the antiderivative of tanh, written so that it neither overflows nor cancels.
double tanhIntegral (double x) noexcept
{
    const double ax = std::fabs (x);
    const double e = std::exp (-2.0 * ax);
    // log1p (e) is e itself to double precision below 2^-54; saves the call at high drive.
    return ax + (e < 0x1p-54 ? e : std::log1p (e)) - ln2;
}

// tanh with first-order antiderivative anti-aliasing: the mean of tanh over the segment from
// the previous input to this one. Equal neighbours fall back to tanh of the midpoint.
float antialiasedTanh (double x, double& previous, double& previousIntegral) noexcept
{
    const double integral = tanhIntegral (x);
    const double dx = x - previous;
    const double o = std::fabs (dx) > 1.0e-5 ? (integral - previousIntegral) / dx : std::tanh ((previous + x) / 2.0);
    previous = x;
    previousIntegral = integral;
    return (float) o;
}

float onePole (double seconds, double rate) { return (float) std::exp (-1.0 / (seconds * rate)); }
} // namespace

void Amplifier::prepare (double rate)
{
    sampleRate = rate;
    maxLatencySamples = 0;
    for (int k = 0; k < numInstances; ++k)
    {
        auto& instance = instances[(size_t) k];
        instance.factor = 1 << k;
        instance.oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            2, (size_t) k, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
        instance.oversampler->initProcessing (maxChunk);
        // The shaper's antiderivative form delays by half a sample at the instance rate.
        instance.latency = 0.5 / instance.factor + (double) instance.oversampler->getLatencyInSamples();
        maxLatencySamples = std::max (maxLatencySamples, (int) std::ceil (instance.latency) + 1);
        instance.ioBuffer.setSize (2, maxChunk);
    }
    for (auto& instance : instances)
        for (auto& line : instance.align)
            line.resize (maxLatencySamples + 16);
    reset();
}

void Amplifier::clearInstance (Instance& instance)
{
    if (instance.oversampler != nullptr)
        instance.oversampler->reset();
    for (auto& voicing : instance.filters)
        for (auto& f : voicing)
            f.clear();
    for (auto& line : instance.align)
        line.clear();
    for (int v = 0; v < 2; ++v)
    {
        instance.sagEnv[v] = 0.0f;
        instance.adaaInput[v] = splat (voicingBias[v]);
        instance.adaaIntegral[v] = splat (tanhIntegral (voicingBias[v]));
    }
}

void Amplifier::reset()
{
    for (auto& instance : instances)
        clearInstance (instance);
}

void Amplifier::startAt (int factorIndex)
{
    selected = std::clamp (factorIndex, 0, numInstances - 1);
    for (int k = 0; k < numInstances; ++k)
    {
        weights[k] = k == selected ? 1.0f : 0.0f;
        primed[k] = false;
    }
}

void Amplifier::designFilters (Instance& instance, const ChunkGains& gains)
{
    const double rate = sampleRate * instance.factor;
    auto& cleanFilters = instance.filters[clean];
    auto& driveFilters = instance.filters[drive];

    cleanFilters[inputHighPass].set (Biquad::HighPass, rate, 45.0, butterworthQ, 0.0);
    driveFilters[inputHighPass].set (Biquad::HighPass, rate, 85.0, butterworthQ, 0.0);
    driveFilters[driveLowPass].set (Biquad::LowPass, rate, 7000.0, butterworthQ, 0.0);

    // The rest of the chain is the same in both voicings: a DC blocker after the shaper, the
    // tone stack (5 is flat, +-12 dB; presence +-8 dB), a top end low-pass and a last DC blocker.
    const auto toneDb = [] (float knob, double dbPerStep) { return (double) (knob - 5.0f) * dbPerStep; };
    cleanFilters[dcBlock].set (Biquad::HighPass, rate, 10.0, butterworthQ, 0.0);
    cleanFilters[bass].set (Biquad::LowShelf, rate, 120.0, butterworthQ, toneDb (gains.bass, 2.4));
    cleanFilters[middle].set (Biquad::Peak, rate, 750.0, peakQ, toneDb (gains.middle, 2.4));
    cleanFilters[treble].set (Biquad::HighShelf, rate, 3200.0, butterworthQ, toneDb (gains.treble, 2.4));
    cleanFilters[presence].set (Biquad::HighShelf, rate, 4500.0, butterworthQ, toneDb (gains.presence, 1.6));
    cleanFilters[topLowPass].set (Biquad::LowPass, rate, 18000.0, butterworthQ, 0.0);
    cleanFilters[outputHighPass].set (Biquad::HighPass, rate, 10.0, butterworthQ, 0.0);
    for (int index = dcBlock; index < numFilters; ++index)
        driveFilters[index].copyCoefficients (cleanFilters[index]);
}

void Amplifier::process (const float (&gated)[2][512], const ChunkParameters& p)
{
    const int n = p.numSamples;
    selected = std::clamp (p.rawChoice (param::engineOversampling), 0, numInstances - 1);

    ChunkGains gains {};
    const float gainLast = p.last[param::ampGain], gainNew = p.current[param::ampGain];
    gains.preLast[clean] = decibelsToGain (2.4f * gainLast - 6.0f);
    gains.preNew[clean] = decibelsToGain (2.4f * gainNew - 6.0f);
    gains.preLast[drive] = decibelsToGain (3.6f * gainLast + 6.0f);
    gains.preNew[drive] = decibelsToGain (3.6f * gainNew + 6.0f);
    gains.masterLast = p.lastGain[param::ampMaster];
    gains.masterNew = p.currentGain[param::ampMaster];
    gains.channelLast = p.last[param::ampChannel];
    gains.channelNew = p.current[param::ampChannel];
    gains.bass = p.value (param::ampBass);
    gains.middle = p.value (param::ampMiddle);
    gains.treble = p.value (param::ampTreble);
    gains.presence = p.value (param::ampPresence);
    gains.innerTanhOffset = std::tanh (-0.06f);

    for (int k = 0; k < numInstances; ++k)
    {
        running[k] = k == selected || weights[k] > 0.0f;
        if (! running[k])
        {
            primed[k] = false;
            continue;
        }
        auto& instance = instances[(size_t) k];
        if (! primed[k])
        {
            clearInstance (instance);
            primed[k] = true;
        }
        run (instance, gated, n, gains);
    }
}

void Amplifier::run (Instance& instance, const float (&gated)[2][512], int n, const ChunkGains& gains)
{
    auto& io = instance.ioBuffer;
    for (int ch = 0; ch < 2; ++ch)
        std::copy (gated[ch], gated[ch] + n, io.getWritePointer (ch));

    juce::dsp::AudioBlock<float> block (io.getArrayOfWritePointers(), 2, (size_t) n);
    auto up = instance.oversampler->processSamplesUp (block);
    const int numUp = (int) up.getNumSamples();
    float* const upChannels[2] = { up.getChannelPointer (0), up.getChannelPointer (1) };
    float* const driveChannels[2] = { driveOut[0], driveOut[1] };

    designFilters (instance, gains);

    // A voicing whose share is exactly 0 over the whole chunk does not run at all.
    const bool driveIdle = gains.channelLast == 0.0f && gains.channelNew == 0.0f;
    const bool cleanIdle = gains.channelLast == 1.0f && gains.channelNew == 1.0f;
    if (driveIdle)
        runVoicing (instance, clean, upChannels, upChannels, numUp, gains);
    else if (cleanIdle)
        runVoicing (instance, drive, upChannels, upChannels, numUp, gains);
    else
    {
        runVoicing (instance, drive, upChannels, driveChannels, numUp, gains);
        runVoicing (instance, clean, upChannels, upChannels, numUp, gains);
        for (int u = 0; u < numUp; ++u)
        {
            const float c = gains.channelLast + (gains.channelNew - gains.channelLast) * ((float) (u + 1) / (float) numUp);
            for (int ch = 0; ch < 2; ++ch)
                upChannels[ch][u] += (driveChannels[ch][u] - upChannels[ch][u]) * c;
        }
    }

    instance.oversampler->processSamplesDown (block);
}

void Amplifier::runVoicing (Instance& instance, int voicing, const float* const* in, float* const* out, int numSamples,
                            const ChunkGains& gains)
{
    auto& f = instance.filters[voicing];
    const double rate = sampleRate * instance.factor;
    const float sagRise = onePole (0.02, rate), sagFall = onePole (0.15, rate);
    const double bias = voicingBias[voicing];
    const float biasTanh = voicingBiasTanh[voicing];
    const float preLast = gains.preLast[voicing], preNew = gains.preNew[voicing];

    double previous[2] = { instance.adaaInput[voicing][0], instance.adaaInput[voicing][1] };
    double previousIntegral[2] = { instance.adaaIntegral[voicing][0], instance.adaaIntegral[voicing][1] };
    float sag = instance.sagEnv[voicing];

    for (int u = 0; u < numSamples; ++u)
    {
        const float tu = (float) (u + 1) / (float) numSamples;
        const float c = gains.channelLast + (gains.channelNew - gains.channelLast) * tu;
        if (voicing == clean ? c == 1.0f : c == 0.0f)
        {
            // This voicing has no share in this sample: it contributes nothing and keeps its state.
            out[0][u] = out[1][u] = 0.0f;
            continue;
        }
        const float pre = preLast + (preNew - preLast) * tu;
        const float master = gains.masterLast + (gains.masterNew - gains.masterLast) * tu;

        const Double2 h = f[inputHighPass].process (pairOf (in[0][u], in[1][u]));
        float o[2];
        for (int ch = 0; ch < 2; ++ch)
            o[ch] = antialiasedTanh ((double) ((float) h[ch] * pre) + bias, previous[ch], previousIntegral[ch]);

        Double2 s;
        if (voicing == clean)
        {
            s = pairOf ((o[0] - biasTanh) / 1.5f, (o[1] - biasTanh) / 1.5f);
        }
        else
        {
            // The drive voicing clips a second time after a low-pass, with its own small offset.
            const Double2 w = f[driveLowPass].process (pairOf (o[0] - biasTanh, o[1] - biasTanh));
            s = pairOf ((std::tanh (2.5f * (float) w[0] - 0.06f) - gains.innerTanhOffset) / 2.5f,
                        (std::tanh (2.5f * (float) w[1] - 0.06f) - gains.innerTanhOffset) / 2.5f);
        }

        const Double2 toned = f[treble].process (f[middle].process (f[bass].process (f[dcBlock].process (s))));
        float r[2] = { (float) toned[0] * master, (float) toned[1] * master };

        // Power-supply sag: the louder the stage, the softer and earlier the final clipping.
        const float m = std::max (r[0] * r[0], r[1] * r[1]);
        const float e = m > sag ? sagRise : sagFall;
        sag = sag * e + m * (1.0f - e);
        const float k = 1.2f / (1.0f + 0.15f * std::min (std::sqrt (sag), 2.0f));
        r[0] = std::tanh (r[0] * k) / 1.2f;
        r[1] = std::tanh (r[1] * k) / 1.2f;

        const Double2 y = f[outputHighPass].process (f[topLowPass].process (f[presence].process (pairOf (r[0], r[1]))));
        out[0][u] = (float) y[0];
        out[1][u] = (float) y[1];
    }

    instance.adaaInput[voicing] = pairOf (previous[0], previous[1]);
    instance.adaaIntegral[voicing] = pairOf (previousIntegral[0], previousIntegral[1]);
    instance.sagEnv[voicing] = sag;
}

void Amplifier::stepWeights (const ChunkParameters& p)
{
    // A change of factor crossfades over 100 ms; the weights always sum to 1.
    const float step = (float) (1.0 / (0.1 * p.sampleRate));
    float sum = 0.0f;
    for (int k = 0; k < numInstances; ++k)
    {
        weights[k] = k == selected ? std::min (weights[k] + step, 1.0f) : std::max (weights[k] - step, 0.0f);
        sum += weights[k];
    }
    for (auto& w : weights)
        w /= sum;
}

float Amplifier::mix (int channel, int i, float dryAligned, float t, const ChunkParameters& p)
{
    float amp = 0.0f;
    for (int k = 0; k < numInstances; ++k)
    {
        if (! running[k])
            continue;
        auto& instance = instances[(size_t) k];
        auto& line = instance.align[channel];
        line.write (instance.ioBuffer.getSample (channel, i));
        amp += line.read (maxLatencySamples - instance.latency) * weights[k];
    }

    const float blend = p.ramp (param::ampBlend, t) * 0.01f;
    const float level = p.rampGain (param::ampLevel, t);
    const float mixed = (dryAligned + (amp - dryAligned) * blend) * level;
    return dryAligned + (mixed - dryAligned) * p.ramp (param::ampEnabled, t);
}
} // namespace fenwa
