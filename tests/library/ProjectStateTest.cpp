/*
 * Tests FenwaProcessor's project state round trip: getStateInformation writes a ValueTree as XML
 * in a binary block, and setStateInformation reads it back, validates it and restores parameters,
 * preset identity and instance settings. The helpers convert between blocks and trees so that a
 * test can save a state, edit the tree and restore the edited copy, while blockAround wraps
 * arbitrary text to feed malformed XML. Fixture writes user presets into a temporary Presets
 * folder, so each processor opened on that folder sees the same library after the factory presets.
 * A refused block must leave values, generation counter, preset index and name as they were.
 */
#include "core/PluginProcessor.h"
#include "core/PresetRecord.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

using fenwa::test::TempFolder;
using fenwa::test::writeFile;
namespace param = fenwa::param;

namespace
{
// User presets are indexed after the factory ones, so factoryCount + n selects user preset n in
// file order.
const int factoryCount = fenwa::factoryData()["presets"].size();

juce::MemoryBlock stateOf (FenwaProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A block in the framework's XML-in-binary layout around any text.
juce::MemoryBlock blockAround (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // Writes the header integer and the UTF-8 byte count, then the bytes and a zero byte, the
    // layout getXmlFromBinary reads, so arbitrary text reaches the XML parser unchanged.
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    // The parsed XML is dereferenced without a check, so only blocks that hold valid XML are
    // passed here.
    return juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));
}

juce::MemoryBlock blockOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

void restore (FenwaProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

struct Fixture
{
    TempFolder temp;
    juce::StringArray ids;

    // Writes userPresets files into temp/Presets, each named after its id and titled User i; the
    // default of 6 gives User 0 to User 5.
    explicit Fixture (int userPresets = 6)
    {
        for (int i = 0; i < userPresets; ++i)
        {
            ids.add (juce::String::toHexString (0x10 + i).paddedLeft ('0', 32)); // in file order
            writeFile ((temp / "Presets").getChildFile (ids[i] + ".json"), fenwa::test::presetText ("User " + juce::String (i), ids[i]));
        }
    }

    // Every call builds a new processor on the same folder, so it reads the library as it is on
    // disk at that moment.
    std::unique_ptr<FenwaProcessor> open() const { return std::make_unique<FenwaProcessor> (temp.folder); }
};
} // namespace

// A state saved with every parameter moved off its default and a user preset selected must restore
// into a new processor with equal values, the same preset name and index and the same amp variant;
// the block carries schemaVersion 1, the DSP model text, the preset id, a FenwaParameters child
// and a second child with seven properties.
TEST (ProjectState, SaveThenRestoreGivesEverythingBackExactly)
{
    Fixture fixture;
    const auto source = fixture.open();
    ASSERT_TRUE (source->loadPreset (factoryCount + 2));
    const auto& records = fenwa::registry();
    for (int i = 0; i < fenwa::parameterCount; ++i)
    {
        const auto& p = records[(size_t) i];
        // The fraction starts at 0.17 and grows by 0.007 per index, so each parameter sits at a
        // different point of its range.
        source->setValue (i, p.min + (p.max - p.min) * (0.17f + 0.007f * (float) i)); // a value away from every default
    }
    // Quality and oversampling are then given distinct values to check that each is restored from
    // its own field.
    source->setValue (param::engineQuality, 2);
    source->setValue (param::engineOversampling, 0);

    const auto block = stateOf (*source);
    const auto tree = treeOf (block);
    EXPECT_EQ ((int) tree["schemaVersion"], 1);
    EXPECT_EQ (tree["dspModelVersion"].toString(), "qorv-fenwa-development-1");
    EXPECT_EQ (tree["presetId"].toString(), fixture.ids[2]);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "FenwaParameters");
    EXPECT_EQ (tree.getChild (1).getNumProperties(), 7);
    EXPECT_TRUE (tree.getChild (1).hasProperty ("visual_ampVariant"));

    const auto target = fixture.open();
    const auto generation = target->paramGeneration.load();
    restore (*target, block);
    EXPECT_EQ (target->lastError, "");
    // A successful restore advances paramGeneration by exactly two.
    EXPECT_EQ (target->paramGeneration.load(), generation + 2);
    for (int i = 0; i < fenwa::parameterCount; ++i)
        EXPECT_EQ (target->value (i), source->value (i)) << records[(size_t) i].id;
    EXPECT_EQ (target->value (param::engineQuality), 2.0f);
    EXPECT_EQ (target->value (param::engineOversampling), 0.0f); // restored independently, no copy between them
    EXPECT_EQ (target->presetName, "User 2");
    EXPECT_EQ (target->presetIndex.load(), factoryCount + 2);
    EXPECT_EQ (target->ampVariant.load(), source->ampVariant.load());
}

// Restore finds a user preset by its stored id, not its index: after a preset that sorts first is
// added, preset 4 has moved to factoryCount + 5 and is still found, while an unknown id clears the
// index to -1 even with presetIndex 1 stored.
TEST (ProjectState, UserPresetsComeBackByIdentifier)
{
    Fixture fixture;
    const auto source = fixture.open();
    ASSERT_TRUE (source->loadPreset (factoryCount + 4));
    auto tree = treeOf (stateOf (*source));

    // Another library order: one more preset sorts before the others.
    writeFile ((fixture.temp / "Presets").getChildFile ("00000000000000000000000000000001.json"),
               fenwa::test::presetText ("First", "00000000000000000000000000000001"));
    const auto target = fixture.open();
    restore (*target, blockOf (tree));
    EXPECT_EQ (target->presetIndex.load(), factoryCount + 5);
    EXPECT_EQ (target->presets[target->presetIndex.load()]["id"].toString(), fixture.ids[4]);

    tree.setProperty ("presetId", juce::Uuid().toString(), nullptr);
    tree.setProperty ("presetIndex", 1, nullptr);
    restore (*target, blockOf (tree));
    EXPECT_EQ (target->presetIndex.load(), -1);
}

TEST (ProjectState, PresetIndexAloneRestoresOnlyWithinTheFirst84)
{
    Fixture fixture;
    const auto processor = fixture.open();
    auto tree = treeOf (stateOf (*processor));
    tree.removeProperty ("presetId", nullptr);

    // Without an id, a stored index is kept only inside the range the test name gives: 5 is kept,
    // while 90 and -3 both become -1.
    for (const auto& [stored, expected] : { std::pair<int, int> { 90, -1 }, { 5, 5 }, { -3, -1 } })
    {
        tree.setProperty ("presetIndex", stored, nullptr);
        restore (*processor, blockOf (tree));
        EXPECT_EQ (processor->presetIndex.load(), expected) << stored;
    }
}

// Removing the Instance child resets every parameter whose scope is not P to its registry default,
// including cabModel and engineQuality set before saving, and an 80-character name is cut to 64.
TEST (ProjectState, NamesAreCutAndMissingInstanceValuesFallBackToDefaults)
{
    Fixture fixture (0);
    const auto processor = fixture.open();
    processor->setValue (param::cabModel, 2);
    processor->setValue (param::engineQuality, 2);
    auto tree = treeOf (stateOf (*processor));
    tree.setProperty ("presetName", juce::String::repeatedString ("N", 80), nullptr);
    tree.removeChild (tree.getChildWithName ("Instance"), nullptr);

    restore (*processor, blockOf (tree));
    EXPECT_EQ (processor->presetName, juce::String::repeatedString ("N", 64));
    for (int i = 0; i < fenwa::parameterCount; ++i)
    {
        if (fenwa::registry()[(size_t) i].scope != "P")
        {
            EXPECT_EQ (processor->value (i), fenwa::registry()[(size_t) i].defaultValue) << i;
        }
    }
}

TEST (ProjectState, ValuesAreSnappedAndNonFiniteOnesTakeTheirDefault)
{
    Fixture fixture (0);
    const auto processor = fixture.open();
    auto tree = treeOf (stateOf (*processor));
    // The amp.gain entry is found by its id property inside the first child, the parameter tree.
    auto gain = tree.getChild (0).getChildWithProperty ("id", "amp.gain");
    gain.setProperty ("value", 12, nullptr);
    // cab_model 7.0 in Instance is clamped to the registry maximum, just as gain 12 is clamped to
    // 10.
    tree.getChildWithName ("Instance").setProperty ("cab_model", 7.0, nullptr);
    restore (*processor, blockOf (tree));
    EXPECT_EQ (processor->lastError, "");
    EXPECT_FLOAT_EQ (processor->value (param::ampGain), 10.0f);
    EXPECT_FLOAT_EQ (processor->value (param::cabModel), fenwa::registry()[param::cabModel].max);

    // Only the parameter whose value is not finite loses its setting; the rest come back.
    for (auto* text : { "nan", "inf", "-inf" })
    {
        // Gain and treble are set again before each pass so that the restore has to change them,
        // whatever the previous pass left.
        processor->setValue (param::ampGain, 3.0f);
        processor->setValue (param::ampTreble, 2.0f);
        const auto generation = processor->paramGeneration.load();
        // A non-finite text value sends only that parameter back to its default while treble 9
        // still restores, and the block as a whole is accepted.
        gain.setProperty ("value", text, nullptr);
        tree.getChild (0).getChildWithProperty ("id", "amp.treble").setProperty ("value", 9, nullptr);
        restore (*processor, blockOf (tree));
        EXPECT_EQ (processor->lastError, "");
        EXPECT_FLOAT_EQ (processor->value (param::ampGain), fenwa::registry()[param::ampGain].defaultValue) << text;
        EXPECT_FLOAT_EQ (processor->value (param::ampTreble), 9.0f) << text;
        EXPECT_EQ (processor->paramGeneration.load(), generation + 2);
    }
}

// Each bad block is refused with its own message and leaves values, generation, preset index and
// name untouched: an empty block and one of 10485761 bytes fail the size check; random, truncated,
// deeply nested data and a document with an entity declaration count as corrupt; a wrong root type
// or schema version is unsupported.
TEST (ProjectState, BadBlocksAreRefusedWithTheirMessages)
{
    Fixture fixture (1);
    const auto processor = fixture.open();
    ASSERT_TRUE (processor->loadPreset (factoryCount));
    const auto good = treeOf (stateOf (*processor));

    auto otherType = good.createCopy();
    // The copy is replaced by a new tree with another root type rather than edited.
    otherType = juce::ValueTree ("SomethingElse");
    auto schema2 = good.createCopy();
    schema2.setProperty ("schemaVersion", 2, nullptr);
    auto noParams = good.createCopy();
    noParams.removeChild (noParams.getChildWithName ("FenwaParameters"), nullptr);

    juce::MemoryBlock random (4096);
    // A fixed seed keeps the random block the same on every run.
    juce::Random rng (1234);
    rng.fillBitsRandomly (random.getData(), random.getSize());
    auto truncated = blockOf (good);
    truncated.setSize (truncated.getSize() / 2);

    const std::pair<juce::MemoryBlock, const char*> cases[] = {
        { juce::MemoryBlock(), "Invalid state size" },
        { juce::MemoryBlock (10485761, true), "Invalid state size" },
        { random, "Corrupt project state" },
        { truncated, "Corrupt project state" },
        { blockAround (juce::String::repeatedString ("<a>", 3000000)), "Corrupt project state" }, // would overflow the stack
        { blockAround ("<!DOCTYPE QorvFenwa [<!ENTITY e \"x\">]><QorvFenwa schemaVersion=\"1\">&e;</QorvFenwa>"), "Corrupt project state" },
        { blockOf (otherType), "Unsupported project schema" },
        { blockOf (schema2), "Unsupported project schema" },
        { blockOf (noParams), "Missing parameter state" } };

    processor->setValue (param::ampGain, 2.0f);
    const auto values = processor->values();
    const auto generation = processor->paramGeneration.load();
    for (const auto& [block, message] : cases)
    {
        restore (*processor, block);
        EXPECT_EQ (processor->lastError, message);
        EXPECT_EQ (processor->values(), values);
        EXPECT_EQ (processor->paramGeneration.load(), generation);
        EXPECT_EQ (processor->presetIndex.load(), factoryCount);
        EXPECT_EQ (processor->presetName, "User 0");
    }
    // A null pointer with a negative size is refused as a size error.
    processor->setStateInformation (nullptr, -5);
    EXPECT_EQ (processor->lastError, "Invalid state size");

    restore (*processor, blockOf (good));
    EXPECT_EQ (processor->lastError, "");
}

// JUCE's standalone wrapper keeps the state in its settings as base64 under "filterState": it
// writes it when the application closes and hands it to a new processor before audio starts.
TEST (ProjectState, TheStandaloneApplicationsSavedStateRestoresAtStartUp)
{
    Fixture fixture;
    juce::PropertySet settings;
    {
        const auto closing = fixture.open();
        ASSERT_TRUE (closing->loadPreset (factoryCount + 3));
        closing->setValue (param::ampGain, 6.6f);
        juce::MemoryBlock data;
        closing->getStateInformation (data);
        settings.setValue ("filterState", data.toBase64Encoding());
    }

    const auto starting = fixture.open();
    juce::MemoryBlock data;
    // The decode must succeed with a non-empty block, or the restore below would have nothing to
    // read.
    ASSERT_TRUE (data.fromBase64Encoding (settings.getValue ("filterState")) && data.getSize() > 0);
    starting->setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (starting->presetName, "User 3");
    EXPECT_EQ (starting->presetIndex.load(), factoryCount + 3);
    EXPECT_FLOAT_EQ (starting->value (param::ampGain), 6.6f);

    // A damaged saved state leaves a start-up with its defaults instead of crashing it.
    const auto damaged = blockAround (juce::String::repeatedString ("<QorvFenwa>", 800000));
    const auto fresh = fixture.open();
    // untouched is never restored, so its values stand for the start-up defaults to compare
    // against.
    const auto untouched = fixture.open();
    fresh->setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_EQ (fresh->lastError, "Corrupt project state");
    EXPECT_EQ (fresh->values(), untouched->values());
    EXPECT_EQ (fresh->presetName, "Init");
}
