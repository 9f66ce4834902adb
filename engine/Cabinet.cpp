#include "engine/Cabinet.h"

namespace fenwa
{
void Cabinet::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void Cabinet::reset() {}

void Cabinet::setup (const ChunkParameters&) {}

float Cabinet::process (int, float x, float, const ChunkParameters&) { return x; }
} // namespace fenwa
