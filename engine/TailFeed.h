#pragma once

#include "engine/ChunkParameters.h"

namespace fenwa
{
// Gain of the input that feeds the delay and reverb memories: the stage's smoothed enable
// times 1 - B of the bypass. Past B = 0.9999 the engine has emptied the memories; nothing more
// enters them until the bypass falls back below, so no trace of the old signal survives it.
inline float tailFeedGain (float enabled, float bypass) noexcept
{
    return bypass > 0.9999f ? 0.0f : enabled * (1.0f - bypass);
}

// Mixes a tail stage's wet pair into the chain: the dry part drops with mix x enable (so a
// switched-off stage's tail still sounds through its mix), the wet part carries the ducking.
inline void mixTail (float& left, float& right, float wetL, float wetR, float mix, float enabled,
                     float duckGain) noexcept
{
    const float dryGain = 1.0f - mix * enabled;
    const float wetGain = mix * duckGain;
    left = left * dryGain + wetL * wetGain;
    right = right * dryGain + wetR * wetGain;
}
// The chunk of a tail stage whose memories are silent and stay so: the wet part is zero, so
// only the dry part, lowered by mix x enable, remains (nothing at all when either is 0 throughout).
inline void mixSilentTail (float* left, float* right, const ChunkParameters& p, int mixIndex, int enabledIndex) noexcept
{
    if (p.zeroThroughout (mixIndex) || p.zeroThroughout (enabledIndex))
        return;
    const int n = p.numSamples;
    for (int i = 0; i < n; ++i)
    {
        const float t = (float) (i + 1) / (float) n;
        mixTail (left[i], right[i], 0.0f, 0.0f, p.ramp (mixIndex, t) * 0.01f, p.ramp (enabledIndex, t), 1.0f);
    }
}
} // namespace fenwa
