#include "engine/InputStage.h"

#include <cmath>

namespace fenwa
{
void InputStage::prepare (double rate) { sampleRate = rate; reset(); }

void InputStage::reset() { gateGainDbValue = 0.0f; }

float InputStage::process (const float* left, const float* right, const ChunkParameters& p,
                           float (&rawIn)[2][512], float (&gated)[2][512])
{
    float peak = 0.0f;
    for (int i = 0; i < p.numSamples; ++i)
    {
        const float l = std::isfinite (left[i]) ? left[i] : 0.0f;
        const float r = std::isfinite (right[i]) ? right[i] : 0.0f;
        rawIn[0][i] = gated[0][i] = l;
        rawIn[1][i] = gated[1][i] = r;
        peak = std::fmax (peak, std::fmax (std::fabs (l), std::fabs (r)));
    }
    return peak;
}
} // namespace fenwa
