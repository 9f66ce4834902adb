#include "engine/Amplifier.h"

namespace fenwa
{
void Amplifier::prepare (double rate)
{
    sampleRate = rate;
    maxLatencySamples = 2;
    reset();
}

void Amplifier::reset() {}

void Amplifier::startAt (int) {}

void Amplifier::process (const float (&)[2][512], const ChunkParameters&) {}

void Amplifier::stepWeights (const ChunkParameters&) {}

float Amplifier::mix (int, int, float dryAligned, float, const ChunkParameters&)
{
    return dryAligned;
}
} // namespace fenwa
