#include "engine/OutputStage.h"

#include <cmath>

namespace fenwa
{
void OutputStage::prepare (double rate, int lookaheadSamples)
{
    sampleRate = rate;
    lookahead = lookaheadSamples;
    for (auto& line : limiterDelay)
        line.resize (lookahead + 16);
    reset();
}

void OutputStage::reset()
{
    for (auto& line : limiterDelay)
        line.clear();
    limiterGain = 1.0f;
}

void OutputStage::setup (const ChunkParameters&) {}

void OutputStage::process (float& left, float& right, float, float, float, const ChunkParameters&)
{
    limiterDelay[0].write (left);
    limiterDelay[1].write (right);
    left = limiterDelay[0].read (lookahead);
    right = limiterDelay[1].read (lookahead);
}

float OutputStage::limiterReductionDb() const noexcept
{
    return -20.0f * std::log10 (std::fmax (limiterGain, 1.0e-9f));
}
} // namespace fenwa
