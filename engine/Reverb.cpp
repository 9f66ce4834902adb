#include "engine/Reverb.h"

namespace fenwa
{
void Reverb::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void Reverb::reset() {}

void Reverb::flush() {}

void Reverb::advance() {}

void Reverb::setup (const ChunkParameters&) {}

void Reverb::process (float&, float&, float, const ChunkParameters&) {}
} // namespace fenwa
