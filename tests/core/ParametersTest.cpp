/*
 * Checks the parameter registry and what is built from it: record counts per scope, ranges and
 * defaults, id lookup, snapping and clamping, the logarithmic mapping, the host-facing layout, and
 * the formatting and parsing of typed values with units. The numbers here are pinned to the
 * registry data, so a change to that data shows up as a failure in these tests.
 */
#include "core/Parameters.h"
#include "BinaryData.h"

#include <gtest/gtest.h>

using namespace fenwa;

TEST (Registry, HasEightyFourRecordsWithScopes)
{
    const auto& records = registry();
    // Later tests index records directly up to 83, which relies on this count.
    ASSERT_EQ ((int) records.size(), parameterCount);

    std::map<juce::String, int> scopes;
    int logRecords = 0;
    for (const auto& p : records)
    {
        ++scopes[p.scope];
        // A logarithmic range needs a positive minimum; with zero or below, the geometric mapping
        // has no meaning.
        if (p.logScale)
        {
            ++logRecords;
            EXPECT_GT (p.min, 0.0f) << p.id;
        }
        EXPECT_LE (p.min, p.defaultValue) << p.id;
        EXPECT_GE (p.max, p.defaultValue) << p.id;
    }
    // The four scopes add up to 77 + 3 + 3 + 1 = 84, so every record has one of them.
    EXPECT_EQ (scopes["P"], 77);
    EXPECT_EQ (scopes["R"], 3);
    EXPECT_EQ (scopes["I"], 3);
    EXPECT_EQ (scopes["V"], 1);
    EXPECT_EQ (logRecords, 16);
    // Pins the size of the embedded JSON, so any edit to the registry file fails here until this
    // number is updated.
    EXPECT_EQ (BinaryData::parameter_registry_jsonSize, 43843);
}

TEST (Registry, NamedIndicesMatchTheFile)
{
    // Lookup is exact and case-sensitive: an upper-case, empty or partial id gives -1. amp.gain
    // sits at 13, and engine.oversampling at 83, the last index.
    const std::vector<std::pair<const char*, int>> cases {
        { "input.trim", param::inputTrim }, { "amp.gain", 13 }, { "visual.ampVariant", param::visualAmpVariant },
        { "cab.highcut", param::cabHighcut }, { "delay.duck", param::delayDuck }, { "mod.blend", param::modBlend },
        { "output.dither", param::outputDither }, { "global.bypass", param::globalBypass },
        { "engine.oversampling", 83 }, { "AMP.GAIN", -1 }, { "", -1 }, { "amp", -1 },
    };
    for (const auto& [id, index] : cases)
        EXPECT_EQ (indexOf (id), index) << id;
}

TEST (Registry, Defaults)
{
    const auto d = defaults();
    // Index 13 is amp.gain, as the lookup test shows, so its default is 4.8.
    EXPECT_FLOAT_EQ (d[13], 4.8f);
    EXPECT_FLOAT_EQ (d[2], -60.0f);
    EXPECT_FLOAT_EQ (d[80], 120.0f);
    EXPECT_FLOAT_EQ (d[83], 1.0f);
    EXPECT_EQ (registry()[22].choices[1], juce::String::fromUTF8 ("Amp 2 \xe2\x80\x94 Walnut"));
}

TEST (Registry, LegalValuesSnapAndClamp)
{
    // Each case shows snapping to a step or clamping to the range. For example, 7.04 snaps to 7
    // and 12 clamps to 10 for amp.gain, while 5 ms rises to the 20 ms minimum of delay.time.
    const std::vector<std::tuple<const char*, float, float>> cases {
        { "amp.gain", 7.04f, 7.0f },    { "amp.gain", 12.0f, 10.0f },  { "delay.time", 374.6f, 375.0f },
        { "delay.time", 5.0f, 20.0f },  { "cab.highcut", 8504.0f, 8500.0f }, { "gate.attack", 0.26f, 0.3f },
        { "input.trim", -30.0f, -24.0f }, { "reverb.decay", 2.44f, 2.4f },
    };
    for (const auto& [id, in, expected] : cases)
        EXPECT_NEAR (registry()[(size_t) indexOf (id)].range().snapToLegalValue (in), expected, 1.0e-4f) << id << " " << in;
}

TEST (Registry, LogRangeMapsProportionGeometrically)
{
    const auto range = registry()[(size_t) indexOf ("delay.time")].range();
    // At proportion 0.5 a log range gives the geometric mean of its ends, sqrt(20 × 2000) = 200,
    // which is also why 200 converts back to 0.5.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), std::sqrt (20.0f * 2000.0f), 0.01f);
    EXPECT_NEAR (range.convertTo0to1 (200.0f), 0.5f, 1.0e-5f);
}

TEST (Registry, LayoutOffersSeventySevenHostParameters)
{
    // The stub processor does nothing but own an AudioProcessorValueTreeState built from
    // createLayout, so getParameters lists what a host would see.
    struct Holder : juce::AudioProcessor
    {
        Holder() : state (*this, nullptr, "T", createLayout()) {}
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        juce::AudioProcessorValueTreeState state;
    } holder;

    // There are 77 host parameters against 84 records, the same number as the records of scope P.
    // Ids such as those checked below stay out of the layout.
    EXPECT_EQ (holder.getParameters().size(), 77);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (holder.state.getParameter ("global.bypass")), nullptr);
    auto* channel = dynamic_cast<juce::AudioParameterChoice*> (holder.state.getParameter ("amp.channel"));
    ASSERT_NE (channel, nullptr);
    EXPECT_EQ (channel->choices, juce::StringArray ({ "Clean", "Drive" }));
    auto* gain = dynamic_cast<juce::AudioParameterFloat*> (holder.state.getParameter ("amp.gain"));
    ASSERT_NE (gain, nullptr);
    // amp.gain has no unit label, which is why typed text with dB fails for it further down.
    EXPECT_EQ (gain->getLabel(), "");
    for (auto* absent : { "visual.ampVariant", "cab.model", "engine.quality", "tempo.source" })
        EXPECT_EQ (holder.state.getParameter (absent), nullptr) << absent;

    // Host text entry: unparsable text gives the default, valid text parses with units.
    auto* highcut = holder.state.getParameter ("chorus.highcut");
    EXPECT_NEAR (highcut->convertFrom0to1 (highcut->getValueForText ("nonsense")), 7500.0f, 0.5f);
    EXPECT_NEAR (highcut->convertFrom0to1 (highcut->getValueForText ("1.5 kHz")), 1500.0f, 0.5f);
    // With room for 10 characters, getText still prints 4.8 with one decimal, matching
    // formatPhysicalValue below.
    EXPECT_EQ (static_cast<juce::RangedAudioParameter*> (gain)->getText (gain->convertTo0to1 (4.8f), 10), "4.8");
}

TEST (Registry, ValueText)
{
    // The number of decimals depends on the parameter: one for amp.gain, two for chorus.rate and
    // input.impedance, none for delay.time.
    const std::vector<std::tuple<const char*, float, const char*>> cases {
        { "amp.gain", 4.8f, "4.8" }, { "chorus.rate", 0.8f, "0.80" }, { "delay.time", 375.0f, "375" },
        { "input.impedance", 1.0f, "1.00" },
    };
    for (const auto& [id, value, text] : cases)
        EXPECT_EQ (formatPhysicalValue (registry()[(size_t) indexOf (id)], value), juce::String (text)) << id;
}

TEST (Registry, ParsingTypedValues)
{
    struct Case { const char* id; const char* text; bool ok; float value; };
    // A unit scales the number (1.5 kHz to 1500, 0.5 s to 500, 2400 ms to 2.4) and a comma serves
    // as a decimal point. Results clamp to the range: 0.5 kHz gives 1000, -20 gives -12 and 30 dB
    // gives 24. A wrong unit, a unit on a unitless parameter, or a malformed number fails.
    const std::vector<Case> cases {
        { "chorus.highcut", "1.5 kHz", true, 1500 }, { "chorus.highcut", "1,5khz", true, 1500 },
        { "chorus.highcut", "8500hz", true, 8500 }, { "chorus.highcut", "0.5 khz", true, 1000 },
        { "chorus.highcut", "8500 ms", false, -1 },
        { "delay.time", "0.5s", true, 500 }, { "delay.time", "375", true, 375 }, { "delay.time", "+375", true, 375 },
        { "delay.time", "--375", false, -1 }, { "delay.time", "3-75", false, -1 }, { "delay.time", "1.2.3", false, -1 },
        { "delay.time", ".", false, -1 }, { "delay.time", "abc", false, -1 }, { "delay.time", "", false, -1 },
        { "reverb.decay", "2400 ms", true, 2.4f },
        { "output.ceiling", "-3 db", true, -3 }, { "output.ceiling", "-3dBFS", true, -3 }, { "output.ceiling", "-20", true, -12 },
        { "amp.gain", "7", true, 7 }, { "amp.gain", "7 db", false, -1 },
        { "input.trim", "30 dB", true, 24 },
        { "input.impedance", juce::CharPointer_UTF8 ("1 M\xce\xa9").getAddress(), true, 1 },
        { "input.impedance", "0.5 mohm", true, 0.5f },
    };
    for (const auto& c : cases)
    {
        // ok starts as the opposite of the expected flag, so a call that never sets it fails the
        // check.
        bool ok = ! c.ok;
        // -1 is passed as the fallback, so every failing case expects -1 back as its result.
        const auto result = parsePhysicalValue (registry()[(size_t) indexOf (c.id)], juce::String::fromUTF8 (c.text), -1.0f, ok);
        EXPECT_EQ (ok, c.ok) << c.id << " '" << c.text << "'";
        EXPECT_NEAR (result, c.value, 1.0e-3f) << c.id << " '" << c.text << "'";
    }
}
