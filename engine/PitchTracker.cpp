/*
 * Estimates pitch with YIN and runs it on a background thread fed from the audio thread. push()
 * averages the two channels, decimates them to at most 48 kHz and queues them in a lock-free FIFO.
 * run() drains that queue into a circular history and waits 50 ms between passes. Once the history
 * is full and data keeps arriving, it unrolls the history into `window`, calls estimatePitch and
 * publishes the atomic readouts. prepare() must stop the thread before it resets the shared state,
 * and it restarts the thread afterwards.
 */
#include "engine/PitchTracker.h"

#include <algorithm>
#include <cmath>

namespace fenwa
{

namespace
{
// Caps the analysis rate: 96 kHz decimates by 2 to 48 kHz, while 44.1 kHz is left undecimated.
constexpr double maxAnalysisRate = 48000.0;
constexpr double lowestPitchHz = 40.0;
constexpr double highestPitchHz = 1400.0;
constexpr int maxLagLimit = 1201;
// One slot beyond maxLag, because the parabolic refinement reads difference[tau + 1] with tau up
// to maxLag.
constexpr int lagSlots = maxLagLimit + 2; // lags 0 .. maxLag + 1
constexpr int minimumCount = 256;
constexpr double energyGate = 1.0e-6; // mean square, about -60 dBFS RMS
constexpr double yinThreshold = 0.15;
constexpr int analysisIntervalMs = 50;
// If no decimated sample arrives for this long, the readouts are cleared.
constexpr juce::uint32 stallTimeoutMs = 250;
constexpr int stopTimeoutMs = 1500;

/** Sum over j < width of (x[j] - x[j + lag])^2; the difference in single precision,
    the square and the sum in double. Four partial sums keep the loop pipelined. */
double squaredDifference (const float* x, int width, int lag) noexcept
{
    double partial[4] = { 0.0, 0.0, 0.0, 0.0 };
    const float* shifted = x + lag;
    int j = 0;

    for (; j + 4 <= width; j += 4)
    {
        for (int k = 0; k < 4; ++k)
        {
            const float diff = x[j + k] - shifted[j + k];
            partial[k] += (double) diff * (double) diff;
        }
    }

    // When width is not a multiple of four, the leftover samples go into the first partial sum.
    for (; j < width; ++j)
    {
        const float diff = x[j] - shifted[j];
        partial[0] += (double) diff * (double) diff;
    }

    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}
} // namespace

PitchEstimate estimatePitch (const float* samples, int count, double sampleRate) noexcept
{
    if (samples == nullptr || count < minimumCount || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return {};

    // At 48 kHz this gives ceil(1200) = 1200; at 96 kHz it gives 2400, capped to 1201. It is also
    // kept below count/2, so width stays above half the input.
    int maxLag = (int) std::min (std::ceil (sampleRate / lowestPitchHz), (double) maxLagLimit);
    if (count / 2 <= maxLag)
        maxLag = count / 2 - 1;

    // At 48 kHz, floor(34.3) = 34. The floor of 2 keeps tau - 1 at 1 or more for the refinement.
    const int minLag = std::max ((int) std::floor (sampleRate / highestPitchHz), 2);
    if (maxLag <= minLag)
        return {};

    double energy = 0.0;
    for (int i = 0; i < count; ++i)
        energy += (double) samples[i] * (double) samples[i];

    // A non-finite sum, from NaN or infinite input, is rejected together with quiet signals.
    if (! std::isfinite (energy) || energy / count < energyGate)
        return {};

    double difference[lagSlots];
    double normalised[lagSlots];
    // The largest index read is (width - 1) + (maxLag + 1) = count - 1, so every read stays inside
    // `samples`.
    const int width = count - maxLag - 1;

    difference[0] = 0.0;
    normalised[0] = 1.0;
    double runningSum = 0.0;

    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        difference[lag] = squaredDifference (samples, width, lag);
        runningSum += difference[lag];
        // Each difference is divided by the mean of the differences so far. Until some difference
        // is non-zero, the value is set to 1 to avoid dividing by zero.
        normalised[lag] = runningSum > 0.0 ? difference[lag] * lag / runningSum : 1.0;
    }

    int tau = -1;
    // Takes the first lag in range that dips below the threshold, not the global minimum.
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (normalised[lag] < yinThreshold)
        {
            tau = lag;
            break;
        }
    }

    if (tau < 0)
        return {};

    // Walks down to the bottom of that dip. The walk stops at maxLag, so tau + 1 stays a valid
    // slot.
    while (tau < maxLag && normalised[tau + 1] < normalised[tau])
        ++tau;

    const double confidence = 1.0 - normalised[tau];

    const double before = difference[tau - 1];
    const double at = difference[tau];
    const double after = difference[tau + 1];
    // Fits a parabola to the three differences. For before = 4, at = 1, after = 2: curvature 4 and
    // shift 0.5 × 2 / 4 = 0.25, which moves the period towards the lower neighbour.
    const double curvature = before - 2.0 * at + after;
    double shift = 0.0;
    if (std::abs (curvature) > 1.0e-20)
        shift = std::clamp (0.5 * (before - after) / curvature, -0.5, 0.5);

    const double frequency = sampleRate / (tau + shift);
    // The refined period can land just outside the detectable range, so the range is checked
    // again.
    if (frequency < lowestPitchHz || frequency > highestPitchHz)
        return {};

    return { frequency, std::min (1.0, confidence) };
}

PitchTracker::PitchTracker() : juce::Thread ("Fenwa tuner") {}

PitchTracker::~PitchTracker()
{
    stopThread (stopTimeoutMs);
}

void PitchTracker::prepare (double sampleRate)
{
    // The thread must be stopped before the FIFO and history are reset, since run() reads both.
    stopThread (stopTimeoutMs);
    fifo.reset();

    // A rate below 1 Hz (or not a number) is treated as 1 Hz; the cap keeps the
    // decimation factor an ordinary int.
    const double rate = sampleRate >= 1.0 ? std::min (sampleRate, 1.0e8) : 1.0;

    // This is the smallest integer factor that brings the rate to 48 kHz or below.
    decimation = (int) std::ceil (rate / maxAnalysisRate);
    if (decimation < 2)
        decimation = 1;

    decimationCount = 0;
    historyWritePos = 0;
    historyFilled = 0;
    decimationSum = 0.0f;
    analysisRate = rate / decimation;

    clearReadouts();
    startThread();
}

void PitchTracker::push (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples < 1 || ! active.load())
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        float mono = (left[i] + right[i]) * 0.5f;
        // A NaN or infinite input is replaced by zero, which keeps decimationSum finite.
        if (! std::isfinite (mono))
            mono = 0.0f;

        decimationSum += mono;
        if (++decimationCount < decimation)
            continue;

        // When the queue is full, size1 is 0 and the decimated sample is dropped, but the
        // accumulator still restarts.
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 > 0)
        {
            fifoBuffer[start1] = decimationSum / (float) decimation;
            fifo.finishedWrite (1);
        }

        decimationCount = 0;
        decimationSum = 0.0f;
    }
}

int PitchTracker::drainQueue() noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // Takes everything that is ready; across the FIFO's wrap it arrives in two blocks.
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    const auto copyBlock = [this] (int start, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            history[historyWritePos] = fifoBuffer[start + i];
            historyWritePos = (historyWritePos + 1) % historySize;
            historyFilled = std::min (historyFilled + 1, historySize);
        }
    };

    copyBlock (start1, size1);
    copyBlock (start2, size2);

    const int copied = size1 + size2;
    fifo.finishedRead (copied);
    return copied;
}

void PitchTracker::clearReadouts() noexcept
{
    frequency.store (0.0f);
    confidence.store (0.0f);
}

void PitchTracker::run()
{
    auto lastData = juce::Time::getMillisecondCounter();

    while (! threadShouldExit())
    {
        const int copied = drainQueue();
        const auto now = juce::Time::getMillisecondCounter();
        if (copied > 0)
            lastData = now;

        // Unsigned difference: the counter's wrap-around is harmless.
        if (! active.load() || now - lastData > stallTimeoutMs)
        {
            clearReadouts();
            historyFilled = 0; // the next estimate waits for a full fresh history
        }
        else if (copied > 0 && historyFilled == historySize)
        {
            // The write position holds the oldest sample, so the two copies lay the history out
            // oldest first.
            const int oldest = historyWritePos;
            std::copy (history + oldest, history + historySize, window);
            std::copy (history, history + oldest, window + (historySize - oldest));

            const auto estimate = estimatePitch (window, historySize, analysisRate);
            confidence.store ((float) estimate.confidence);
            frequency.store ((float) estimate.frequency);
        }

        wait (analysisIntervalMs);
    }
}

} // namespace fenwa
