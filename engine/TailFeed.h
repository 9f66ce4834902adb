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
} // namespace fenwa
