#pragma once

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
} // namespace fenwa
