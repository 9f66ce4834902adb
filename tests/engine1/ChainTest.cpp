/*
 * Checks the whole engine. Switching factors and voicings must not allocate, output must not
 * depend on block size, the amplifier's reported latency must cover each instance, and every rate
 * and factor must give finite output at a plausible level. busySettings combines 8x oversampling,
 * the drive channel at high gain, a large room, mono input and a gate threshold.
 */
#include "engine/FenwaEngine.h"
#include "tests/TestSupport.h"
#include "tests/engine1/StageHarness.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fenwa;
using namespace fenwa::test;

namespace
{
ParameterSnapshot busySettings()
{
    auto p = defaults();
    p[param::engineOversampling] = 3.0f;
    p[param::ampChannel] = 1.0f;
    p[param::ampGain] = 8.0f;
    p[param::cabRoomSize] = 2.0f;
    p[param::cabRoom] = 80.0f;
    p[param::inputMono] = 1.0f;
    p[param::gateThreshold] = -40.0f;
    return p;
}
} // namespace

TEST (AmpChain, SwitchingFactorsAndVoicingsAllocatesNothing)
{
    auto engine = std::make_unique<FenwaEngine>();
    engine->prepare (48000.0);
    auto left = sine (4096, 196.0, 0.3, 48000.0), right = sine (4096, 247.0, 0.3, 48000.0);
    auto params = defaults();
    // The counter starts after prepare, so only allocations made by process and reset are counted.
    AllocationCounter counter;
    // The factor order moves both up and down between instances, and each factor runs with both
    // voicings.
    for (int factor : { 1, 3, 0, 2, 3 })
        for (float channel : { 0.0f, 1.0f })
        {
            params[param::engineOversampling] = (float) factor;
            params[param::ampChannel] = channel;
            engine->process (left.data(), right.data(), 4096, params, false);
        }
    // After a reset, processing must also run without allocating.
    engine->reset();
    engine->process (left.data(), right.data(), 4096, params, false);
    EXPECT_EQ (counter.count(), 0u);
}

TEST (AmpChain, OutputDoesNotDependOnHowTheBlockIsSplit)
{
    // 24576 is 48 × 512, so its half, 12288, is a multiple of 512, 1024 and 4096. The factor
    // switch therefore falls on the same sample for every block size.
    const auto input = sine (24576, 110.0, 0.4, 48000.0);
    auto render = [&] (int block) {
        auto engine = std::make_unique<FenwaEngine>();
        engine->prepare (48000.0);
        auto l = input, r = input;
        auto params = busySettings();
        for (size_t offset = 0; offset < l.size(); offset += (size_t) block)
        {
            // Switch the factor half way, on a 512-sample boundary.
            params[param::engineOversampling] = offset < l.size() / 2 ? 3.0f : 1.0f;
            const int n = (int) std::min ((size_t) block, l.size() - offset);
            engine->process (l.data() + offset, r.data() + offset, n, params, false);
        }
        return l;
    };
    const auto reference = render (512);
    for (int block : { 1024, 4096 })
        EXPECT_EQ (render (block), reference) << block;
}

TEST (AmpChain, ReportedLatencyCoversEveryInstance)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Amplifier amp;
        amp.prepare (rate);
        for (int k = 0; k < Amplifier::numInstances; ++k)
        {
            // Instance k must run at factor 2^k.
            EXPECT_EQ (amp.factor (k), 1 << k);
            // maxLatency must be at least 1.0 greater than each instance's own latency.
            EXPECT_GE (amp.maxLatency() - amp.latency (k), 1.0) << rate << " " << k;
        }
        // The 1x instance must report exactly 0.5 at every rate.
        EXPECT_DOUBLE_EQ (amp.latency (0), 0.5);
    }
}

TEST (AmpChain, EveryRateAndFactorGivesAFiniteSoundingOutput)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
        for (int factor = 0; factor < 4; ++factor)
        {
            auto engine = std::make_unique<FenwaEngine>();
            engine->prepare (rate);
            auto params = busySettings();
            params[param::engineOversampling] = (float) factor;
            // A quarter second, for example 11025 samples at 44.1 kHz.
            const int n = (int) (0.25 * rate);
            auto l = sine (n, 220.0, 0.3, rate), r = sine (n, 330.0, 0.3, rate);
            engine->process (l.data(), r.data(), n, params, false);
            double energy = 0.0;
            for (int i = n / 2; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i]));
                energy += (double) l[(size_t) i] * l[(size_t) i];
            }
            // Divides by n - n / 2 so an odd n counts correctly: 11025 gives 5513 samples.
            const double rms = std::sqrt (energy / (n - n / 2));
            // The level must be clearly audible (above 0.01) but not runaway (below 3.0).
            EXPECT_GT (rms, 0.01) << rate << " x" << (1 << factor);
            EXPECT_LT (rms, 3.0) << rate << " x" << (1 << factor);
        }
}
