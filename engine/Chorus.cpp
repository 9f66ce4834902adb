#include "engine/Chorus.h"

namespace fenwa
{
void Chorus::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void Chorus::reset() {}

void Chorus::advance() {}

void Chorus::setup (const ChunkParameters&) {}

float Chorus::process (int, float x, float, const ChunkParameters&) { return x; }
} // namespace fenwa
