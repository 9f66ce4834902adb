/*
 * Applies tremolo, a slow auto-pan and stereo width to a stereo pair, crossfaded with the dry pair
 * by enabled times blend over 100. setup must run once per chunk before either process, to set the
 * rates and depths and start both oscillators. The chunk form first records the oscillators' sines
 * over the chunk, then mixes four samples at a time. The per-sample form reads the oscillators'
 * current sine, and the caller then calls advance. When the stage is bypassed, the oscillators
 * still skip ahead, so their phase does not depend on bypassing.
 */
#include "engine/Modulation.h"

#include "engine/FloatLanes.h"
#include "engine/Oscillators.h"
#include "engine/Resting.h"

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
    // Synced rate is beats per second over the division's length: at 120 bpm, division 8 (one
    // quarter note) gives 2 Hz, and division 5 (an eighth) gives 4 Hz.
    tremoloHz = p.rawSwitch (param::modTremSync)
                    ? ((double) p.value (param::tempoBpm) / 60.0) / divisionBeats (p.rawChoice (param::modTremDivision))
                    : (double) p.value (param::modTremRate);
    // A depth of 100 gives 0.5, so the tremolo gain swings between 0 and 1.
    tremDepth = p.value (param::modTremDepth) * 0.005f;
    // At 100 the pan reaches ±0.5, so each channel's gain moves between 0.5 and 1.5.
    motionDepth = p.value (param::modMotion) * 0.005f;
    width = p.value (param::modWidth) * 0.01f;

    tremolo.start (twoPi * tremoloHz / sampleRate);
    motion.start (1.1309733552923256 / sampleRate); // the motion always turns at 0.18 Hz
}

void Modulation::process (float* left, float* right, const ChunkParameters& p) noexcept
{
    const int n = p.numSamples;
    // Off, zero blend, or silent input that may rest all leave the pair unchanged.
    if (p.zeroThroughout (param::modEnabled) || p.zeroThroughout (param::modBlend) || (p.mayRest && allZero (left, right, n)))
    {
        tremolo.skip (n);
        motion.skip (n);
        return;
    }
    tremolo.run (n, [this] (int i, Double2 values) { tremoloSine[i] = (float) values[0]; });
    motion.run (n, [this] (int i, Double2 values) { motionSine[i] = (float) values[0]; });

    // The per-sample form below, four samples at a time.
    const float enabledLast = p.last[param::modEnabled], enabledNow = p.current[param::modEnabled];
    const float blendLast = p.last[param::modBlend], blendNow = p.current[param::modBlend];
    inGroupsOfFour (n, [&] (int i, int m) {
        const Float4 l = loadGroup (left + i, m), r = loadGroup (right + i, m);
        const Float4 trem = splat4 (1.0f - tremDepth) + tremDepth * load4 (tremoloSine + i);
        const Float4 pan = motionDepth * load4 (motionSine + i);
        const Float4 l1 = l * trem * (1.0f - pan);
        const Float4 r1 = r * trem * (1.0f + pan);
        const Float4 mid = (l1 + r1) * 0.5f;
        const Float4 side = (l1 - r1) * 0.5f * width;
        const Float4 t = rampPositions (i, n);
        // Both parameters ramp linearly from last to current across the chunk's positions.
        const Float4 k = ramp4 (enabledLast, enabledNow, t) * (ramp4 (blendLast, blendNow, t) * 0.01f);
        storeGroup (left + i, l * (1.0f - k) + (mid + side) * k, m);
        storeGroup (right + i, r * (1.0f - k) + (mid - side) * k, m);
    });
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
