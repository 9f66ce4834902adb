// A player switching factory presets should not have to touch the volume: the same DI phrase comes
// out of every preset at about the same loudness, and never above the limiter's ceiling.

#include "BinaryData.h"
#include "tools/levels/PresetLevels.h"

#include <gtest/gtest.h>

TEST (FactoryLevels, EveryPresetPlaysWithinTwoDecibelsOfTheMedianAndUnderTheCeiling)
{
    const auto catalogue = juce::JSON::parse (juce::String::fromUTF8 (
        BinaryData::factory_presets_json, BinaryData::factory_presets_jsonSize));
    const auto* presets = catalogue["presets"].getArray();
    ASSERT_NE (presets, nullptr);
    ASSERT_EQ (presets->size(), 84);

    const auto phrase = fenwa::levels::guitarPhrase();
    std::vector<double> loudness;
    double crestClean = 0.0, crestDriven = 0.0;
    int clean = 0, driven = 0;
    for (const auto& record : *presets)
    {
        const auto values = fenwa::levels::presetValues (record);
        const auto m = fenwa::levels::measure (phrase, values);
        const float ceiling = std::pow (10.0f, 0.05f * values[fenwa::param::outputCeiling]);
        EXPECT_LE (m.peak, ceiling * 1.0001f) << record["id"].toString();
        EXPECT_TRUE (std::isfinite (m.loudness)) << record["id"].toString();
        loudness.push_back (m.loudness);

        // The search profile's gain is heard: hard-driven presets squash the phrase's peaks.
        const double crest = 20.0 * std::log10 (std::max (m.peak, 1.0e-6f)) - m.loudness;
        const double gain = (double) record["searchProfile"]["gain"];
        if (gain <= 0.25)
        {
            crestClean += crest;
            ++clean;
        }
        else if (gain >= 0.7)
        {
            crestDriven += crest;
            ++driven;
        }
    }
    ASSERT_GT (clean, 0);
    ASSERT_GT (driven, 0);
    EXPECT_GT (crestClean / clean - crestDriven / driven, 5.0);

    const double median = fenwa::levels::median (loudness);
    for (int i = 0; i < presets->size(); ++i)
        EXPECT_NEAR (loudness[(size_t) i], median, 2.0)
            << presets->getReference (i)["id"].toString() << " " << presets->getReference (i)["name"].toString();
}

TEST (FactoryLevels, ThePhraseIsTheSameEveryTime)
{
    const auto a = fenwa::levels::guitarPhrase();
    const auto b = fenwa::levels::guitarPhrase();
    ASSERT_EQ (a, b);
    float peak = 0.0f;
    double energy = 0.0;
    for (auto s : a)
    {
        peak = std::max (peak, std::abs (s));
        energy += (double) s * s;
    }
    EXPECT_FLOAT_EQ (peak, 0.5f);
    // Plucked strings, not silence or a square wave: the level sits well below the peak.
    const double rms = std::sqrt (energy / (double) a.size());
    EXPECT_GT (rms, 0.02);
    EXPECT_LT (rms, 0.25);
}
