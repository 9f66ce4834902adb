#include "engine/Modulation.h"

namespace fenwa
{
void Modulation::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void Modulation::reset() {}

void Modulation::advance() {}

void Modulation::setup (const ChunkParameters&) {}

void Modulation::process (float&, float&, float, const ChunkParameters&) {}
} // namespace fenwa
