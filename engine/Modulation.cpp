#include "engine/Modulation.h"

#include "engine/Oscillators.h"

#include <cmath>

namespace fenwa
{
void Modulation::prepare (double rate)
{
    sampleRate = rate;
    reset();
}

void Modulation::reset()
{
    tremolo.reset();
    motion.reset();
}

void Modulation::advance() noexcept
{
    tremolo.advance();
    motion.advance();
}

void Modulation::setup (const ChunkParameters& p)
{
    tremoloHz = p.rawSwitch (param::modTremSync)
                    ? ((double) p.value (param::tempoBpm) / 60.0) / divisionBeats (p.rawChoice (param::modTremDivision))
                    : (double) p.value (param::modTremRate);
    tremDepth = p.value (param::modTremDepth) * 0.005f;
    motionDepth = p.value (param::modMotion) * 0.005f;
    width = p.value (param::modWidth) * 0.01f;

    tremolo.start (twoPi * tremoloHz / sampleRate);
    motion.start (1.1309733552923256 / sampleRate); // the motion always turns at 0.18 Hz
}

void Modulation::process (float* left, float* right, const ChunkParameters& p) noexcept
{
    const int n = p.numSamples;
    if (p.zeroThroughout (param::modEnabled) || p.zeroThroughout (param::modBlend))
    {
        tremolo.skip (n);
        motion.skip (n);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        process (left[i], right[i], (float) (i + 1) / (float) n, p);
        advance();
    }
}

void Modulation::process (float& left, float& right, float t, const ChunkParameters& p) noexcept
{
    const float trem = (1.0f - tremDepth) + tremDepth * (float) tremolo.sine;
    const float pan = motionDepth * (float) motion.sine;
    const float l1 = left * trem * (1.0f - pan);
    const float r1 = right * trem * (1.0f + pan);

    const float mid = (l1 + r1) * 0.5f;
    const float side = (l1 - r1) * 0.5f * width;
    const float k = p.ramp (param::modEnabled, t) * (p.ramp (param::modBlend, t) * 0.01f);
    // Written so that k = 0 and k = 1 give the dry and the processed pair exactly.
    left = left * (1.0f - k) + (mid + side) * k;
    right = right * (1.0f - k) + (mid - side) * k;
}
} // namespace fenwa
