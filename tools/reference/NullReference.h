#pragma once

// The null test's cases: the DI phrase through every factory preset and through the chain with
// every stage on at each oversampling factor, dither off. The reference tool stores excerpts of
// what the engine renders for them; the null test renders the same cases with the present engine
// and compares. Shared by both so that they hear exactly the same thing.

#include "core/PresetRecord.h"
#include "tools/levels/PresetLevels.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace fenwa::reference
{
constexpr int renderLength = 24000;  // 0.5 s at 48 kHz: the first chords with their echoes and reverb
constexpr int stride = 64;           // every 64th output frame is kept
constexpr int chunk = 128;           // the engine runs in chunks of this size
constexpr int framesPerCase = renderLength / stride;

struct Case
{
    std::string name;
    ParameterSnapshot values;
};

// The chain with every stage on: gate, amplifier, cabinet with room, chorus, tremolo, motion,
// shimmer, ducked delay, ducked hall reverb and the limiter.
inline ParameterSnapshot everyStageOn (int oversamplingIndex)
{
    auto v = defaults();
    const std::pair<const char*, float> settings[] = {
        { "gate.enabled", 1.0f }, { "cab.room", 40.0f }, { "chorus.enabled", 1.0f }, { "mod.tremDepth", 50.0f },
        { "mod.motion", 50.0f }, { "mod.shimmer", 50.0f }, { "delay.enabled", 1.0f }, { "delay.duck", 6.0f },
        { "reverb.enabled", 1.0f }, { "reverb.type", 2.0f }, { "reverb.duck", 4.0f }, { "output.limiter", 1.0f },
    };
    for (const auto& [id, value] : settings)
        v[(size_t) indexOf (id)] = value;
    v[(size_t) param::engineOversampling] = (float) oversamplingIndex;
    return v;
}

inline std::vector<Case> cases()
{
    std::vector<Case> all;
    for (int k = 0; k < 4; ++k)
        all.push_back ({ "every stage on, factor index " + std::to_string (k), everyStageOn (k) });
    const auto catalogue = factoryData();
    if (const auto* presets = catalogue["presets"].getArray())
        for (const auto& record : *presets)
            all.push_back ({ record["id"].toString().toStdString(), levels::presetValues (record) });
    // Dither turns any tiny difference into whole steps; it has its own tests.
    for (auto& c : all)
        c.values[(size_t) param::outputDither] = 0.0f;
    return all;
}

// The excerpt of one case: interleaved left/right of every stride-th frame.
inline std::vector<float> render (const Case& c, const std::vector<float>& phrase)
{
    auto engine = std::make_unique<FenwaEngine>();
    engine->prepare (levels::renderRate);
    std::vector<float> left (phrase.begin(), phrase.begin() + renderLength), right = left;
    for (int offset = 0; offset < renderLength; offset += chunk)
        engine->process (left.data() + offset, right.data() + offset, std::min (chunk, renderLength - offset), c.values, false);

    std::vector<float> excerpt;
    for (int i = 0; i < renderLength; i += stride)
    {
        excerpt.push_back (left[(size_t) i]);
        excerpt.push_back (right[(size_t) i]);
    }
    return excerpt;
}
} // namespace fenwa::reference
