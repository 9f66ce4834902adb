#pragma once

#include "engine/FenwaEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace fenwa::test
{
constexpr double pi = 3.14159265358979323846;

inline std::vector<float> noise (int n, unsigned seed, float level)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

inline std::vector<float> sine (int n, double frequency, double sampleRate, float level)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = level * (float) std::sin (2.0 * pi * frequency * i / sampleRate);
    return v;
}

inline double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min (to, v.size());
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline size_t argmaxAbs (const std::vector<float>& v, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < std::min (to, v.size()); ++i)
        if (std::fabs (v[i]) > std::fabs (v[best]))
            best = i;
    return best;
}

// Amplitude of one frequency in a Hann-windowed stretch of the signal.
inline double toneAmplitude (const std::vector<float>& v, size_t from, size_t to, double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const double n = (double) (to - from);
    for (size_t i = from; i < to; ++i)
    {
        const double k = (double) (i - from);
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * k / n);
        re += w * v[i] * std::cos (2.0 * pi * frequency * k / sampleRate);
        im += w * v[i] * std::sin (2.0 * pi * frequency * k / sampleRate);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

// Every stage before the delay transparent (line input, gate, amp, cabinet, chorus and
// modulation off, lowest input low cut), delay and reverb off, the limiter off.
inline ParameterSnapshot neutralChain()
{
    auto v = defaults();
    v[param::inputMode] = 1.0f;
    v[param::inputLowcut] = 20.0f;
    v[param::gateEnabled] = 0.0f;
    v[param::ampEnabled] = 0.0f;
    v[param::cabEnabled] = 0.0f;
    v[param::chorusEnabled] = 0.0f;
    v[param::modEnabled] = 0.0f;
    v[param::delayEnabled] = 0.0f;
    v[param::reverbEnabled] = 0.0f;
    v[param::outputLimiter] = 0.0f;
    v[param::outputDither] = 0.0f;
    v[param::globalBypass] = 0.0f;
    return v;
}

// An engine prepared at a rate, fed block by block with a snapshot that the test may change
// between calls.
struct EngineRun
{
    std::unique_ptr<FenwaEngine> engine = std::make_unique<FenwaEngine>();
    ParameterSnapshot params = neutralChain();

    explicit EngineRun (double rate = 48000.0) { engine->prepare (rate); }

    int latency() const { return engine->maxLatency + engine->lookahead; }

    // Processes left and right (same length) in place, in blocks of `block` samples.
    void process (std::vector<float>& left, std::vector<float>& right, int block = 512)
    {
        for (size_t offset = 0; offset < left.size(); offset += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, left.size() - offset);
            engine->process (left.data() + offset, right.data() + offset, n, params, false);
        }
    }

    // Mono input into both channels; returns the left output.
    std::vector<float> processMono (const std::vector<float>& input)
    {
        auto left = input, right = input;
        process (left, right);
        return left;
    }
};
} // namespace fenwa::test
