#pragma once

// Measuring how loud a preset plays: a synthesised DI guitar phrase, rendered through the engine
// with the preset's parameters, measured with K-weighted loudness. Shared by the level tool
// (tools/levels) and the factory level test, so both hear exactly the same phrase.

#include "core/Parameters.h"
#include "engine/FenwaEngine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace fenwa::levels
{
constexpr double renderRate = 48000.0;

// Deterministic pick noise, so every run plays the same phrase bit for bit.
class NoiseSource
{
public:
    explicit NoiseSource (std::uint32_t seed) : state (seed) {}

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    std::uint32_t state;
};

// One plucked string (Karplus-Strong): a noise burst circulating in a delay loop one period
// long, averaged on every pass so the highs die first. `damping` shortens the ring (palm mutes),
// `brightness` 0..1 sets how hard and near the bridge the string is picked.
inline void pluck (std::vector<float>& out, double startSeconds, double frequency, double seconds,
                   float level, double damping, double brightness, NoiseSource& noise)
{
    const int start = (int) std::lround (startSeconds * renderRate);
    const int length = std::min ((int) std::lround (seconds * renderRate), (int) out.size() - start);
    const int period = std::max (2, (int) std::lround (renderRate / frequency));
    if (length <= 0)
        return;

    std::vector<float> loop ((size_t) period);
    float smoothedNoise = 0.0f;
    for (auto& s : loop)
    {
        smoothedNoise += (float) brightness * (noise.next() - smoothedNoise);
        s = smoothedNoise;
    }
    // The decay per pass that makes the string ring about `seconds` / damping down to -60 dB.
    const double passes = seconds * frequency / damping;
    const float decay = (float) std::pow (0.001, 1.0 / std::max (1.0, passes));
    const int releaseLength = std::min (length, (int) (0.015 * renderRate));

    for (int i = 0, k = 0; i < length; ++i)
    {
        const int next = (k + 1) % period;
        const float sample = loop[(size_t) k];
        loop[(size_t) k] = decay * 0.5f * (sample + loop[(size_t) next]);
        k = next;
        const float release = i >= length - releaseLength ? (float) (length - i) / (float) releaseLength : 1.0f;
        out[(size_t) (start + i)] += level * sample * release;
    }
}

// About eight seconds of DI guitar: strummed open chords, a single-note line and palm-muted
// eighths on the low string, normalised to peak at -6 dBFS.
inline std::vector<float> guitarPhrase()
{
    std::vector<float> out ((size_t) (8.5 * renderRate), 0.0f);
    NoiseSource noise (0x5eed1234u);
    const double e2 = 82.41, a2 = 110.0, d3 = 146.83, g3 = 196.0, b3 = 246.94, e4 = 329.63;

    // Open chords, strummed down with the strings 12 ms apart, each ringing into the next.
    const std::vector<std::vector<double>> chords {
        { e2, 123.47, e2 * 2, 207.65, b3, e4 },        // E major
        { a2, 164.81, 220.0, 277.18, e4 },             // A major
        { 98.0, 123.47, d3, g3, b3, 392.0 },           // G major
        { d3, 220.0, 293.66, 369.99 },                 // D major
    };
    double t = 0.05;
    for (const auto& chord : chords)
    {
        for (size_t s = 0; s < chord.size(); ++s)
            pluck (out, t + 0.012 * (double) s, chord[s], 1.1, 0.32f, 1.0, 0.55, noise);
        t += 1.05;
    }

    // A single-note line on the middle strings.
    for (double note : { 196.0, 220.0, 246.94, 293.66, 329.63, 293.66, 246.94, 220.0 })
    {
        pluck (out, t, note, 0.32, 0.55f, 1.0, 0.7, noise);
        t += 0.25;
    }

    // Palm-muted eighths on the low E: short, dark, hard picked.
    for (int i = 0; i < 8; ++i)
    {
        pluck (out, t, e2, 0.2, 0.6f, 4.0, 0.35, noise);
        t += 0.25;
    }

    float peak = 0.0f;
    for (auto s : out)
        peak = std::max (peak, std::abs (s));
    if (peak > 0.0f)
        for (auto& s : out)
            s *= 0.5f / peak;
    return out;
}

// K-weighting of ITU-R BS.1770 at 48 kHz: the head's high shelf, then the low-frequency cut.
class KWeighting
{
public:
    double process (double x)
    {
        const double y1 = shelf.process (x);
        return highPass.process (y1);
    }

private:
    struct Section
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
        double process (double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    Section shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    Section highPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
};

struct Measurement
{
    double loudness = 0.0; // K-weighted, both channels, over the phrase and its tail (LUFS, ungated)
    float peak = 0.0f;     // largest absolute output sample
};

// Renders the phrase (mono into both inputs) through a fresh engine with these values and measures it.
inline Measurement measure (const std::vector<float>& phrase, const ParameterSnapshot& values,
                            double tailSeconds = 1.5)
{
    auto engine = std::make_unique<FenwaEngine>();
    engine->prepare (renderRate);

    const int total = (int) phrase.size() + (int) (tailSeconds * renderRate);
    std::vector<float> left ((size_t) total, 0.0f), right ((size_t) total, 0.0f);
    std::copy (phrase.begin(), phrase.end(), left.begin());
    std::copy (phrase.begin(), phrase.end(), right.begin());
    for (int offset = 0; offset < total; offset += FenwaEngine::maxChunk)
    {
        const int n = std::min (FenwaEngine::maxChunk, total - offset);
        engine->process (left.data() + offset, right.data() + offset, n, values, false);
    }

    KWeighting weightLeft, weightRight;
    double energy = 0.0;
    Measurement m;
    for (int i = 0; i < total; ++i)
    {
        const double l = weightLeft.process (left[(size_t) i]);
        const double r = weightRight.process (right[(size_t) i]);
        energy += l * l + r * r;
        m.peak = std::max ({ m.peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
    }
    m.loudness = -0.691 + 10.0 * std::log10 (std::max (energy / total, 1.0e-12));
    return m;
}

// The parameter values a preset record loads: registry defaults, then every value it stores.
inline ParameterSnapshot presetValues (const juce::var& record)
{
    auto values = defaults();
    if (auto* params = record["parameters"].getDynamicObject())
        for (const auto& property : params->getProperties())
        {
            const int index = indexOf (property.name.toString());
            if (index >= 0)
                values[(size_t) index] = (float) (double) property.value;
        }
    return values;
}

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}
} // namespace fenwa::levels
