/*
 * Produces each audio block. It takes a consistent parameter snapshot, crossfades between two
 * engine instances whenever that snapshot changes, and hands each chunk to renderOutput, which
 * adds the metronome click and the tuner mute ramp. render splits the block into chunks no longer
 * than the engine's maxChunk and copies each chunk into workLeft and workRight, which renderOutput
 * then reads. The metronome phase, click position, output gain and crossfade state persist between
 * blocks. Peaks are gathered per block and published only at its end.
 */
#include "core/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925;
// A click lasts 25 ms, which is 1200 samples at 48 kHz.
constexpr double clickSeconds = 0.025;

// One metronome click sample, tau seconds after it began: a short sine burst under a sin^2
// window with an exponential decay; accented beats sound higher.
float clickValue (double tau, bool accented)
{
    const double frequency = accented ? 1760.0 : 1320.0;
    // The window is zero at tau 0 and at 25 ms, so each click starts and ends without a step.
    const double window = std::sin (juce::MathConstants<double>::pi * tau / clickSeconds);
    return (float) (std::sin (twoPi * frequency * tau) * 0.045 * window * window * std::exp (-120.0 * tau));
}
} // namespace

void FenwaProcessor::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    // A host that processes before preparing gets silence: the engines have no memories yet.
    if (! prepared.load())
    {
        buffer.clear();
        inputPeakL = inputPeakR = outputPeakL = outputPeakR = 0.0f;
        midi.clear();
        return;
    }

    // A consistent snapshot: only while no multi-parameter write is in progress or happened meanwhile.
    const auto generation = paramGeneration.load();
    // An odd generation means a multi-parameter write is under way. The copy is kept only if the
    // count did not move while it was read; otherwise pendingParams keeps the previous consistent
    // snapshot.
    if ((generation & 1u) == 0)
    {
        fenwa::ParameterSnapshot copy;
        for (int i = 0; i < fenwa::parameterCount; ++i)
            copy[(size_t) i] = value (i);
        if (paramGeneration.load() == generation)
        {
            pendingParams = copy;
            capturedGeneration = generation;
        }
    }

    auto params = pendingParams;
    // While a fade runs, its target stays fixed. A newer snapshot is acted on only after the fade
    // ends, when capturedGeneration still differs from appliedGeneration and the next fade starts.
    if (fading)
    {
        params = fadeToParams;
    }
    else if (capturedGeneration != appliedGeneration)
    {
        appliedGeneration = capturedGeneration;
        // The outgoing engine keeps the parameters it last played. The idle engine is reset before
        // taking the new ones, so it starts from empty memories.
        fadeFromParams = lastBlockParams;
        fadeToParams = pendingParams;
        (activeEngine == 0 ? engineB : engineA).reset();
        fading = true;
        fadePosition = 0;
        params = fadeToParams;
    }

    // A tempo source below 0.5 follows the host: a finite, positive host tempo replaces the stored
    // one, clamped to 20 to 300 BPM.
    if (params[fenwa::param::tempoSource] < 0.5f)
        if (auto* head = getPlayHead())
            if (const auto position = head->getPosition())
                if (const auto bpm = position->getBpm())
                    if (std::isfinite (*bpm) && *bpm > 0.0)
                        params[fenwa::param::tempoBpm] = (float) juce::jlimit (20.0, 300.0, *bpm);

    const bool armed = metronomeOn.load() && ! bypassed && sampleRateSupported;
    // Beats advanced per sample: 120 BPM at 48 kHz gives 120 / 2880000, one beat every 24000
    // samples.
    beatsPerSample = juce::jlimit (20.0, 300.0, (double) params[fenwa::param::tempoBpm]) / (sampleRate * 60.0);
    // Phase 1.0 makes the first sample after arming start an accented click at once.
    if (armed && ! metronomeWasActive)
    {
        metronomePhase = 1.0;
        beatIndex = 0;
    }
    metronomeWasActive = armed;

    const int numSamples = buffer.getNumSamples();
    const int inputChannels = getTotalNumInputChannels();
    const float* inLeft = buffer.getNumChannels() > 0 ? buffer.getReadPointer (0) : nullptr;
    // A mono input, or a buffer with fewer than two channels, feeds the left channel to both
    // sides.
    const float* inRight = inputChannels == 1 || buffer.getNumChannels() < 2 ? inLeft : buffer.getReadPointer (1);
    const bool forceBypass = bypassed || ! sampleRateSupported;

    float inPeakL = 0.0f, inPeakR = 0.0f, outPeakL = 0.0f, outPeakR = 0.0f;

    // With no channels inLeft is null, so the loop does nothing and the peaks stay at zero.
    for (int offset = 0, length = 0; inLeft != nullptr && offset < numSamples; offset += length)
    {
        length = std::min (fenwa::FenwaEngine::maxChunk, numSamples - offset);
        // A crossfade ends at its own sample, not at the end of a chunk, whatever the host's blocks.
        if (fading)
            length = std::min (length, fadeLength - fadePosition);
        std::copy (inLeft + offset, inLeft + offset + length, workLeft);
        std::copy (inRight + offset, inRight + offset + length, workRight);

        pitchTracker.push (workLeft, workRight, length); // the unprocessed input

        for (int i = 0; i < length; ++i)
        {
            inPeakL = std::max (inPeakL, std::abs (workLeft[i]));
            inPeakR = std::max (inPeakR, std::abs (workRight[i]));
        }

        auto& active = activeEngine == 0 ? engineA : engineB;
        if (fading)
        {
            auto& incoming = activeEngine == 0 ? engineB : engineA;
            std::copy (workLeft, workLeft + length, incomingLeft);
            std::copy (workRight, workRight + length, incomingRight);
            active.process (workLeft, workRight, length, fadeFromParams, forceBypass);
            incoming.process (incomingLeft, incomingRight, length, params, forceBypass);
            for (int i = 0; i < length; ++i)
            {
                // This is the incoming engine's linear weight. With a 480-sample fade, the sample
                // at position 120 takes a quarter of the incoming output and three quarters of the
                // outgoing.
                const float t = (float) (fadePosition + i) / (float) fadeLength;
                workLeft[i] += (incomingLeft[i] - workLeft[i]) * t;
                workRight[i] += (incomingRight[i] - workRight[i]) * t;
            }
            fadePosition += length;
            // From here on the incoming engine carries on alone, its output taken exactly.
            if (fadePosition >= fadeLength)
            {
                fading = false;
                activeEngine = 1 - activeEngine;
            }
        }
        else
        {
            active.process (workLeft, workRight, length, params, forceBypass);
        }

        renderOutput (buffer, offset, length, armed, outPeakL, outPeakR);
    }

    inputPeakL = inPeakL;
    inputPeakR = inPeakR;
    outputPeakL = outPeakL;
    outputPeakR = outPeakR;
    // The parameters actually played, including a host tempo, become the starting point of the
    // next crossfade.
    lastBlockParams = params;
    midi.clear();
}

// Metronome clicks, the tuner's 5 ms output mute ramp and the write-back of one chunk.
void FenwaProcessor::renderOutput (juce::AudioBuffer<float>& buffer, int offset, int length, bool armed,
                                   float& peakLeft, float& peakRight)
{
    // The gain step per sample gives a 5 ms ramp: 1/240 at 48 kHz. A mute negates it, so the gain
    // slides to 0, and back to 1 once released, clamped at both ends.
    auto step = (float) (1.0 / (sampleRate * 0.005));
    if (tunerMute.load())
        step = -step;

    const int outputChannels = buffer.getNumChannels();
    const bool monoOutput = getTotalNumOutputChannels() == 1 || outputChannels == 1;
    float* outLeft = buffer.getWritePointer (0);
    // A mono output or single-channel buffer gets only a left pointer, and the right side is never
    // written.
    float* outRight = monoOutput ? nullptr : buffer.getWritePointer (1);

    for (int i = 0; i < length; ++i)
    {
        outputGain = juce::jlimit (0.0f, 1.0f, outputGain + step);

        if (armed)
        {
            // Each time the phase passes 1.0 a click starts. beatIndex counts 0 to 3, accenting
            // the first beat and every fourth after it. Subtracting 1.0 rather than zeroing keeps
            // the leftover fraction, so beats do not drift.
            if (metronomePhase >= 1.0)
            {
                clickSample = 0;
                accent = beatIndex == 0;
                beatIndex = (beatIndex + 1) % 4;
                metronomePhase -= 1.0;
            }
            metronomePhase += beatsPerSample;
        }

        float click = 0.0f;
        // clickSample is -1 while silent. It advances whether or not the metronome is armed, so a
        // click already started always runs its full 25 ms.
        if (clickSample >= 0)
        {
            const double tau = clickSample / sampleRate;
            ++clickSample;
            if (tau >= clickSeconds)
                clickSample = -1;
            else
                click = clickValue (tau, accent);
        }

        if (monoOutput)
        {
            // Halved before the sum, which cannot overflow at the largest floats.
            const float y = (workLeft[i] * 0.5f + workRight[i] * 0.5f + click) * outputGain;
            outLeft[offset + i] = y;
            peakLeft = std::max (peakLeft, std::abs (y));
            peakRight = peakLeft;
        }
        else
        {
            const float l = (workLeft[i] + click) * outputGain;
            const float r = (workRight[i] + click) * outputGain;
            outLeft[offset + i] = l;
            outRight[offset + i] = r;
            peakLeft = std::max (peakLeft, std::abs (l));
            peakRight = std::max (peakRight, std::abs (r));
        }
    }
}
