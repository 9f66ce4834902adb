#pragma once

#include "engine/ChunkParameters.h"
#include "engine/StereoBiquad.h"

#include <cmath>
#include <complex>
#include <vector>

namespace fenwa::test
{
constexpr double pi = 3.14159265358979323846;

// Chunk parameters for a steady snapshot: the smoothed values sit at the target, so nothing ramps.
class SteadyChunk
{
public:
    SteadyChunk (const ParameterSnapshot& snapshot, double rate) : target (snapshot), sampleRate (rate)
    {
        for (int i = 0; i < parameterCount; ++i)
        {
            values[i] = snapshot[(size_t) i];
            gains[i] = decibelsToGain (values[i]);
        }
    }

    SteadyChunk (const SteadyChunk&) = delete;
    SteadyChunk& operator= (const SteadyChunk&) = delete;

    ChunkParameters get (int numSamples) const
    {
        return ChunkParameters::steady (values, gains, target, numSamples, sampleRate);
    }

private:
    ParameterSnapshot target;
    double sampleRate;
    float values[parameterCount] {};
    float gains[parameterCount] {};
};

// Magnitude in dB of one channel of a designed filter at `frequency`, from its transfer function.
inline double responseDb (const StereoBiquad& f, double sampleRate, double frequency)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    const auto h = (f.b0[0] + f.b1[0] * z1 + f.b2[0] * z2) / (1.0 + f.a1[0] * z1 + f.a2[0] * z2);
    return 20.0 * std::log10 (std::abs (h));
}

// Phase in radians of one channel of a designed filter at `frequency`.
inline double responsePhase (const StereoBiquad& f, double sampleRate, double frequency)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    return std::arg ((f.b0[0] + f.b1[0] * z1 + f.b2[0] * z2) / (1.0 + f.a1[0] * z1 + f.a2[0] * z2));
}

// Amplitude and phase (radians) of the component at `frequency` in x[start .. start + length).
// length should hold a whole number of cycles.
struct Tone { double amplitude, phase; };
inline Tone measureTone (const std::vector<float>& x, int start, int length, double frequency, double sampleRate)
{
    double s = 0.0, c = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double w = 2.0 * pi * frequency * (start + i) / sampleRate;
        s += x[(size_t) (start + i)] * std::sin (w);
        c += x[(size_t) (start + i)] * std::cos (w);
    }
    return { 2.0 * std::hypot (s, c) / length, std::atan2 (c, s) };
}

inline std::vector<float> sine (int n, double frequency, double amplitude, double sampleRate)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * frequency * i / sampleRate));
    return v;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }
} // namespace fenwa::test
