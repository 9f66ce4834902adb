// The standalone application's own holder, as JUCE's wrapper builds it at start-up: it creates the
// processor through createPluginFilter() and hands it the "filterState" of its settings before
// audio starts. Run headless with the user's home pointed at a temporary folder, so the default
// library folder is a fresh one.
#include "core/PluginProcessor.h"
#include "tests/ScopedEnv.h"
#include "tests/library/LibraryFixtures.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::StandalonePluginHolder> startApplication (juce::PropertySet& settings)
{
    return std::make_unique<juce::StandalonePluginHolder> (&settings, false);
}
} // namespace

TEST (StandaloneRestore, TheWrapperRestoresTheLastSessionAtStartUp)
{
    fenwa::test::TempFolder home;
    const fenwa::test::ScopedEnv scopedHome ("HOME", home.folder.getFullPathName());
    const auto library = home.folder.getChildFile (".config/QORV/Fenwa");
    const auto id = juce::Uuid().toString();
    fenwa::test::writeFile (library.getChildFile ("Presets/" + id + ".json"), fenwa::test::presetText ("Last Session", id));

    juce::PropertySet settings;
    {
        const auto first = startApplication (settings);
        auto* processor = dynamic_cast<FenwaProcessor*> (first->processor.get());
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->store.root, library);
        const int index = processor->presets.size() - 1;
        ASSERT_TRUE (processor->loadPreset (index));
        processor->setValue (fenwa::param::ampGain, 8.8f);
        first->savePluginState(); // what closing the window does
    }
    ASSERT_TRUE (settings.containsKey ("filterState"));

    const auto second = startApplication (settings);
    auto* restored = dynamic_cast<FenwaProcessor*> (second->processor.get());
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->presetName, "Last Session");
    EXPECT_EQ (restored->presets[restored->presetIndex.load()]["id"].toString(), id);
    EXPECT_FLOAT_EQ (restored->value (fenwa::param::ampGain), 8.8f);
    EXPECT_EQ (restored->lastError, "");
}

TEST (StandaloneRestore, ADamagedSavedStateStillStarts)
{
    fenwa::test::TempFolder home;
    const fenwa::test::ScopedEnv scopedHome ("HOME", home.folder.getFullPathName());

    juce::MemoryBlock deep;
    {
        juce::MemoryOutputStream out (deep, false);
        const auto xml = juce::String::repeatedString ("<QorvFenwa>", 300000);
        out.writeInt (0x21324356);
        out.writeInt ((int) xml.getNumBytesAsUTF8());
        out << xml;
        out.writeByte (0);
    }
    juce::PropertySet settings;
    settings.setValue ("filterState", deep.toBase64Encoding());

    const auto application = startApplication (settings);
    auto* processor = dynamic_cast<FenwaProcessor*> (application->processor.get());
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->lastError, "Corrupt project state");
    EXPECT_EQ (processor->presetName, "Init");
}
