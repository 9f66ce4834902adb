#pragma once

// Test signals and a real-time feeder for the pitch tracker tests.

#include "engine/PitchTracker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace fenwa::pitchtest
{
constexpr double twoPi = 6.283185307179586;

inline std::vector<float> sine (double hz, double rate, int count, float amplitude = 0.1f, double phase = 0.0)
{
    std::vector<float> out ((size_t) count);
    for (int i = 0; i < count; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (twoPi * hz * i / rate + phase);
    return out;
}

/** A plucked string: harmonics with the 1/n^1.5 roll-off and pluck-position notches of a string
    picked near the bridge, each decaying faster than the one below, so the tone darkens as it rings. */
inline std::vector<float> pluck (double hz, double rate, int count, float level = 0.4f)
{
    std::vector<double> sum ((size_t) count, 0.0);
    for (int n = 1; n * hz < 0.45 * rate && n <= 40; ++n)
    {
        const double amplitude = level * std::abs (std::sin (n * 3.141592653589793 * 0.23)) / std::pow (n, 1.5);
        const double decayPerSecond = 1.2 + 0.6 * n;
        const double phase = 1.7 * n;
        for (int i = 0; i < count; ++i)
        {
            const double t = i / rate;
            sum[(size_t) i] += amplitude * std::exp (-decayPerSecond * t) * std::sin (twoPi * n * hz * t + phase);
        }
    }
    return { sum.begin(), sum.end() };
}

inline std::vector<float> whiteNoise (int count, float rms, std::uint32_t seed = 7)
{
    std::mt19937 generator (seed);
    std::normal_distribution<float> distribution (0.0f, rms);
    std::vector<float> out ((size_t) count);
    for (auto& v : out)
        v = distribution (generator);
    return out;
}

inline double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

/** Pushes a signal in chunks of at most 512 samples, as a render loop would. */
inline void pushAll (PitchTracker& tracker, const std::vector<float>& left, const std::vector<float>& right)
{
    for (size_t offset = 0; offset < left.size(); offset += 512)
    {
        const int length = (int) std::min<size_t> (512, left.size() - offset);
        tracker.push (left.data() + offset, right.data() + offset, length);
    }
}

inline void pushAll (PitchTracker& tracker, const std::vector<float>& mono)
{
    pushAll (tracker, mono, mono);
}

using Clock = std::chrono::steady_clock;

inline double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** Polls `frequency` until it is non-zero or the timeout passes; returns 0 on timeout. */
inline float waitForReading (const PitchTracker& tracker, double timeoutMs = 2000.0)
{
    const auto start = Clock::now();
    while (millisecondsSince (start) < timeoutMs)
    {
        if (const float hz = tracker.frequency.load(); hz > 0.0f)
            return hz;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return 0.0f;
}

/** Plays a mono signal into the tracker at the pace of an audio device with 512-sample blocks,
    on its own thread, like a device callback would. */
class RealTimeFeeder
{
public:
    RealTimeFeeder (PitchTracker& trackerToFeed, std::vector<float> signalToPlay, double deviceRate)
        : tracker (trackerToFeed), signal (std::move (signalToPlay)), rate (deviceRate), start (Clock::now())
    {
        thread = std::thread ([this] { play(); });
    }

    ~RealTimeFeeder() { join(); }

    void join()
    {
        if (thread.joinable())
            thread.join();
    }

    Clock::time_point startTime() const { return start; }
    /** Milliseconds from the first block to the last one (valid after join). */
    double playedMs() const { return lastBlockMs; }
    std::int64_t samplesPushed() const { return pushed.load(); }

private:
    void play()
    {
        for (size_t offset = 0; offset < signal.size(); offset += 512)
        {
            const auto due = start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> ((double) offset / rate));
            std::this_thread::sleep_until (due);
            const int length = (int) std::min<size_t> (512, signal.size() - offset);
            tracker.push (signal.data() + offset, signal.data() + offset, length);
            pushed += length;
            lastBlockMs = millisecondsSince (start);
        }
    }

    PitchTracker& tracker;
    const std::vector<float> signal;
    const double rate;
    const Clock::time_point start;
    double lastBlockMs = 0.0;
    std::atomic<std::int64_t> pushed { 0 };
    std::thread thread;
};

} // namespace fenwa::pitchtest
