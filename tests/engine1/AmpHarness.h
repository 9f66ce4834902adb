/*
 * Runs a test signal through the Amplifier in chunks of at most 512 samples and collects the
 * per-sample mix with a silent dry input. It also supplies an amplifier-only parameter preset.
 * startAt is called once, on the first run, with that run's oversampling index. After that, a
 * different factor in a later run reaches the amplifier only through the parameters given to
 * process, stepWeights and mix. Each chunk goes through process once, and then each of its samples
 * gets one stepWeights call and one mix call per channel.
 */
#pragma once

#include "engine/Amplifier.h"
#include "tests/engine1/StageHarness.h"

#include <memory>

namespace fenwa::test
{
// Drives the amplifier stage the way the engine does (chunks of at most 512, a weight step per
// sample) with steady parameters; the dry path is silent, so with "amp.blend" at 100 % the
// result is the aligned amplifier output itself.
class AmpHarness
{
public:
    explicit AmpHarness (double rate = 48000.0) : sampleRate (rate) { amp->prepare (rate); }

    std::vector<float> run (const std::vector<float>& left, const std::vector<float>& right,
                            const ParameterSnapshot& params, std::vector<float>* rightOut = nullptr)
    {
        SteadyChunk chunk (params, sampleRate);
        // startAt happens only on the first run, so the factor-switching tests can change the
        // factor by calling run again on the same harness.
        if (! started)
        {
            amp->startAt ((int) params[param::engineOversampling]);
            started = true;
        }
        std::vector<float> out;
        // Only the first n entries are rewritten each chunk, so a short last chunk leaves values
        // from an earlier chunk beyond n.
        float gated[2][512] {};
        for (size_t offset = 0; offset < left.size(); offset += 512)
        {
            const int n = (int) std::min ((size_t) 512, left.size() - offset);
            std::copy (left.begin() + (long) offset, left.begin() + (long) offset + n, gated[0]);
            std::copy (right.begin() + (long) offset, right.begin() + (long) offset + n, gated[1]);
            const auto p = chunk.get (n);
            amp->process (gated, p);
            for (int i = 0; i < n; ++i)
            {
                // t is the sample's position within the chunk: with n = 512 it goes from 1/512 at
                // i = 0 up to exactly 1 at the last sample.
                const float t = (float) (i + 1) / (float) n;
                // The weights advance once per output sample, so a crossfade's length in samples
                // does not depend on chunk size.
                amp->stepWeights (p);
                out.push_back (amp->mix (0, i, 0.0f, t, p));
                const float r = amp->mix (1, i, 0.0f, t, p);
                if (rightOut != nullptr)
                    rightOut->push_back (r);
            }
        }
        return out;
    }

    std::vector<float> run (const std::vector<float>& mono, const ParameterSnapshot& params)
    {
        return run (mono, mono, params);
    }

    std::unique_ptr<Amplifier> amp = std::make_unique<Amplifier>();

private:
    double sampleRate;
    bool started = false;
};

// Sets the amplifier on, blend at 100 % and level at 0 dB, so the result is the amplifier output
// alone at unity. The oversampling value is the instance index k, which the tests read as factor 1
// << k.
inline ParameterSnapshot ampOnly (int oversampling, float channel = 0.0f)
{
    auto p = defaults();
    p[param::engineOversampling] = (float) oversampling;
    p[param::ampChannel] = channel;
    p[param::ampEnabled] = 1.0f;
    p[param::ampBlend] = 100.0f;
    p[param::ampLevel] = 0.0f;
    return p;
}
} // namespace fenwa::test
