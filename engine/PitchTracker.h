#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace fenwa
{

/** Result of one pitch estimate; both fields are 0 when no pitch was found. */
struct PitchEstimate
{
    double frequency = 0.0;  // Hz
    double confidence = 0.0; // 0..1
};

/** YIN estimate (difference function, cumulative mean normalisation, absolute
    threshold 0.15, parabolic refinement) over `count` samples at `sampleRate`.
    Detects 40 Hz to 1400 Hz; signals below a mean square of 1e-6 read as no pitch.
    Keeps no state and allocates nothing on the heap. */
PitchEstimate estimatePitch (const float* samples, int count, double sampleRate) noexcept;

/** The tuner's pitch detector. The audio thread hands it the dry input through
    push(); its own thread ("Fenwa tuner") analyses the last 4096 decimated samples
    every 50 ms while `active` is set and publishes `frequency` and `confidence`.
    It only observes the signal. */
class PitchTracker : private juce::Thread
{
public:
    PitchTracker();
    ~PitchTracker() override;

    /** Message thread, while no audio callback runs: stops the thread, clears all
        state for the given device rate and starts the thread again. */
    void prepare (double sampleRate);

    /** Audio thread: averages the two channels to mono, decimates to at most
        48 kHz and queues the result. Never blocks, never allocates; drops input
        while `active` is false or when the queue is full. For a mono input pass
        the same channel twice. */
    void push (const float* left, const float* right, int numSamples) noexcept;

    /** The owner stops the thread with stopThread (1500) on release and destruction. */
    using juce::Thread::stopThread;
    using juce::Thread::isThreadRunning;

    /** Decimated samples waiting in the queue (for diagnostics and tests). */
    int queuedSamples() const noexcept { return fifo.getNumReady(); }

    /** Analysis wanted; set by the tuner panel while it is open. */
    std::atomic<bool> active { false };
    /** Last detected fundamental in Hz, 0 when there is none. Stored after `confidence`. */
    std::atomic<float> frequency { 0.0f };
    /** Confidence 0..1 of the last detection, 0 when there is none. */
    std::atomic<float> confidence { 0.0f };

    static constexpr int fifoCapacity = 16384;
    static constexpr int historySize = 4096;

private:
    void run() override;

    /** Moves everything queued into the circular history; returns the count moved. */
    int drainQueue() noexcept;
    /** Frequency first, so a reader that sees 0 never pairs it with a stale confidence. */
    void clearReadouts() noexcept;

    juce::AbstractFifo fifo { fifoCapacity };
    float fifoBuffer[fifoCapacity] {};
    float history[historySize] {};
    float window[historySize] {};
    int decimation = 1;
    int decimationCount = 0;
    int historyWritePos = 0;
    int historyFilled = 0;
    float decimationSum = 0.0f;
    double analysisRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE (PitchTracker)
};

} // namespace fenwa
