// The engine's speed-ups must not change its sound: every factory preset and the chain with
// every stage on at each oversampling factor render within -100 dB of their peak, sample by sample
// after the latency, of the reference renders (tools/reference, dither off). Both forms of the
// kernels are held to it: the baseline one and, where the processor has them, the AVX2/FMA one.
#include "engine/WideVectors.h"
#include "tools/reference/NullReference.h"

#include <gtest/gtest.h>

#include <cmath>

class NullTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { fenwa::wide::useBaselineOnly (GetParam()); }
    void TearDown() override { fenwa::wide::useBaselineOnly (false); }
};

INSTANTIATE_TEST_SUITE_P (KernelForms, NullTest, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "Baseline" : "WideWhereAvailable"; });

TEST (WideVectors, BaselineOnlySwitchesTheWideKernelsOffAndBack)
{
    __builtin_cpu_init();
    const bool processorHasThem = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    fenwa::wide::useBaselineOnly (true);
    EXPECT_FALSE (fenwa::wide::available());
    fenwa::wide::useBaselineOnly (false);
    EXPECT_EQ (fenwa::wide::available(), processorHasThem);
}

TEST_P (NullTest, EveryCaseMatchesTheReferenceWithinMinus100DecibelsOfItsPeak)
{
    using namespace fenwa::reference;
    juce::MemoryBlock stored;
    ASSERT_TRUE (juce::File (FENWA_PERF_TEST_DATA).getChildFile ("null_reference.f32").loadFileAsData (stored));

    const auto all = cases();
    const size_t valuesPerCase = (size_t) framesPerCase * 2;
    ASSERT_EQ (stored.getSize(), all.size() * valuesPerCase * sizeof (float));
    const auto* reference = static_cast<const float*> (stored.getData());

    fenwa::FenwaEngine probe;
    probe.prepare (fenwa::levels::renderRate);
    const int latency = probe.maxLatency + probe.lookahead;

    const auto phrase = fenwa::levels::guitarPhrase();
    for (size_t c = 0; c < all.size(); ++c)
    {
        const float* expected = reference + c * valuesPerCase;
        const auto rendered = render (all[c], phrase);
        float peak = 0.0f;
        for (size_t i = 0; i < valuesPerCase; ++i)
            peak = std::max (peak, std::fabs (expected[i]));
        const float tolerance = peak * 1.0e-5f;

        float worst = 0.0f;
        for (size_t i = 0; i < valuesPerCase; ++i)
            if ((int) (i / 2) * stride >= latency)
                worst = std::max (worst, std::fabs (rendered[i] - expected[i]));
        EXPECT_LE (worst, tolerance) << all[c].name << ": "
                                     << (worst > 0.0f ? 20.0 * std::log10 (worst / std::max (peak, 1.0e-30f)) : -999.0)
                                     << " dB of peak";
    }
}
