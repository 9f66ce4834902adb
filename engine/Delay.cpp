#include "engine/Delay.h"

namespace fenwa
{
void Delay::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void Delay::reset() {}

void Delay::flush() {}

void Delay::setup (const ChunkParameters&) {}

void Delay::process (float&, float&, float, const ChunkParameters&) {}
} // namespace fenwa
