/*
 * Drives a FenwaProcessor opened over a private library folder through its preset, favourite,
 * playlist and tuner operations, checking both its in-memory state (presets, presetIndex,
 * presetName, lastError, parameter values) and what lands on disk. The Library helper gives each
 * test its own TempFolder, opens processors over its Library subfolder and hashes every stored
 * file, so a refused operation can be shown to leave the files and the presets array untouched.
 * User presets follow the factory ones in presets, which is why factoryCount is the first user
 * index throughout. Most operations report failure by returning false and setting lastError; a
 * refused load leaves lastError as it was.
 */
#include "core/PluginProcessor.h"
#include "core/PresetRecord.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

using fenwa::test::TempFolder;
using fenwa::test::writeFile;
namespace param = fenwa::param;

namespace
{
// Number of factory presets, read once when the test binary starts; user presets are appended
// after them.
const int factoryCount = fenwa::factoryData()["presets"].size();

// One isolated library per test; each open() builds a new processor that reads whatever the folder
// holds at that moment, so opening again models a restart.
struct Library
{
    TempFolder temp;
    const juce::File root = temp / "Library";
    juce::File presetFolder() const { return root.getChildFile ("Presets"); }
    std::unique_ptr<FenwaProcessor> open() const { return std::make_unique<FenwaProcessor> (root); }

    // A file outside the library folder, as the user picks it for an import or an export.
    juce::File outside (const juce::String& name) const
    {
        (temp / "Outside").createDirectory();
        // Creates the Outside folder on demand, so each call returns a path whose parent exists
        // while the file itself does not.
        return (temp / "Outside").getChildFile (name);
    }

    juce::File addPresetFile (const juce::String& name, juce::String id = juce::Uuid().toString()) const
    {
        // The file takes the canonical form of id while the record keeps id as passed, so a test
        // can store a non-canonical spelling inside a correctly named file.
        const auto file = presetFolder().getChildFile (juce::Uuid (id).toString() + ".json");
        writeFile (file, fenwa::test::presetText (name, id));
        return file;
    }

    // Everything stored under the library folder, to show that a failed operation changed nothing.
    juce::String snapshot() const
    {
        // Relative path plus a 64-bit hash of each file's text, sorted, so two snapshots differ
        // when a file is added, removed or rewritten.
        juce::StringArray lines;
        for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*"))
            lines.add (f.getRelativePathFrom (root) + "=" + juce::String (f.loadFileAsString().hashCode64()));
        lines.sort (false);
        return lines.joinIntoString ("\n");
    }
};

juce::String libraryText (const FenwaProcessor& p)
{
    // Serialises the whole presets array so the library can be compared as one string before and
    // after an operation.
    return juce::JSON::toString (p.presets, true);
}
} // namespace

TEST (PresetOperations, StartUpAppendsValidUserPresetsAndCountsTheRest)
{
    Library library;
    library.addPresetFile ("Alpha");
    library.addPresetFile ("Beta");
    writeFile (library.presetFolder().getChildFile ("broken.json"), "{\"schemaVersion\": 1}");
    writeFile (library.presetFolder().getChildFile ("nil.json"), fenwa::test::presetText ("Nil", "00000000-0000-0000-0000-000000000000"));

    // One UUID under two spellings enters once.
    const juce::Uuid twice;
    writeFile (library.presetFolder().getChildFile ("a-dashed.json"), fenwa::test::presetText ("Dashed", twice.toDashedString().toUpperCase()));
    writeFile (library.presetFolder().getChildFile ("b-plain.json"), fenwa::test::presetText ("Plain", twice.toString()));

    const auto processor = library.open();
    // Of six files, Alpha, Beta and one spelling of twice enter; broken.json, holding only a
    // schemaVersion, nil.json and the second spelling make up the three counted in lastError.
    EXPECT_EQ (processor->presets.size(), factoryCount + 3);
    EXPECT_EQ (processor->lastError, "3 invalid local presets skipped");
    int spellings = 0;
    for (int i = factoryCount; i < processor->presets.size(); ++i)
    {
        const auto record = processor->presets[i];
        EXPECT_EQ (record["source"].toString(), "User");
        if (record["name"] == juce::var ("Dashed") || record["name"] == juce::var ("Plain"))
        {
            ++spellings;
            EXPECT_EQ (record["id"].toString(), twice.toString()); // stored in its canonical form
        }
    }
    EXPECT_EQ (spellings, 1);
    // Start-up loads no preset: the name stays Init and presetIndex stays -1.
    EXPECT_EQ (processor->presetName, "Init");
    EXPECT_EQ (processor->presetIndex.load(), -1);
}

TEST (PresetOperations, CleanStartUpHasNoSummary)
{
    Library library;
    library.addPresetFile ("Alpha");
    const auto processor = library.open();
    EXPECT_EQ (processor->lastError, "");
    // No preferences or playlist files exist yet, so the tuner default of 440 Hz and the four
    // default playlists apply.
    EXPECT_EQ (processor->tunerReferenceHz.load(), 440);
    EXPECT_EQ (processor->playlists.size(), 4);
}

TEST (PresetOperations, ImportAssignsNewIdsAndWritesTheLibrary)
{
    Library library;
    const auto processor = library.open();
    const auto file = library.outside ("Shared.json");
    writeFile (file, fenwa::test::presetText ("Shared"));

    // before keeps the presets array as it was; the imports below must build a new array rather
    // than alter the one it refers to.
    const auto before = processor->presets;
    // The second argument ends up as the imported record's artistCollection flag, as the checks
    // below show.
    ASSERT_TRUE (processor->importPreset (file, true)) << processor->lastError;
    ASSERT_TRUE (processor->importPreset (file, false)) << processor->lastError;
    EXPECT_EQ (before.size(), factoryCount); // holders of the old array keep it unchanged

    ASSERT_EQ (processor->presets.size(), factoryCount + 2);
    const auto first = processor->presets[factoryCount], second = processor->presets[factoryCount + 1];
    // Importing one file twice gives two records with different ids, each stored in a file named
    // by its own id.
    EXPECT_NE (first["id"], second["id"]);
    EXPECT_TRUE ((bool) first["artistCollection"]);
    EXPECT_FALSE ((bool) second["artistCollection"]);
    EXPECT_TRUE (library.presetFolder().getChildFile (first["id"].toString() + ".json").existsAsFile());
    EXPECT_EQ (processor->lastError, "");
}

// Saving and importing cost in proportion to the record: the new library array holds the same
// record objects as the old one instead of a copy of every record, and the old array stays whole.
TEST (PresetOperations, SaveAndImportShareTheLibrarysRecordsInsteadOfCopyingThem)
{
    Library library;
    for (int i = 0; i < 3; ++i)
        library.addPresetFile ("Stored " + juce::String (i));
    const auto processor = library.open();
    const auto importFile = library.outside ("Incoming.json");
    writeFile (importFile, fenwa::test::presetText ("Incoming"));

    // Each operation must add exactly one record; the same checks run after both.
    const std::pair<const char*, std::function<bool()>> operations[] = {
        { "save", [&] { return processor->savePreset (library.outside ("Saved.fenwa.json")); } },
        { "import", [&] { return processor->importPreset (importFile, false); } } };

    for (const auto& [name, operation] : operations)
    {
        const auto before = processor->presets;
        const auto beforeText = juce::JSON::toString (before, true);
        ASSERT_TRUE (operation()) << name << ": " << processor->lastError;

        ASSERT_EQ (processor->presets.size(), before.size() + 1) << name;
        // Pointer comparisons: the array object is new, but every old record is the same
        // DynamicObject, so the operation copied references rather than records.
        EXPECT_NE (processor->presets.getArray(), before.getArray()) << name << ": the array itself is new";
        for (int i = 0; i < before.size(); ++i)
            ASSERT_EQ (processor->presets[i].getDynamicObject(), before[i].getDynamicObject()) << name << ", record " << i;
        // The old array's serialised text is unchanged, so no shared record was modified in place.
        EXPECT_EQ (juce::JSON::toString (before, true), beforeText) << name << ": holders of the old array keep it whole";
    }
}

TEST (PresetOperations, ImportSizeLimits)
{
    Library library;
    const auto processor = library.open();
    const auto file = library.outside ("Sized.json");

    // An empty file and a missing one both fail the size check before any parse is tried.
    writeFile (file, "");
    EXPECT_FALSE (processor->importPreset (file, true));
    EXPECT_EQ (processor->lastError, "Invalid preset size");
    EXPECT_FALSE (processor->importPreset (library.outside ("missing.json"), true));
    EXPECT_EQ (processor->lastError, "Invalid preset size");

    const auto record = fenwa::test::presetText ("Padded");
    // Spaces pad the file to exactly 10,485,760 bytes, which is still accepted; because the
    // padding is whitespace, the parsed record stays far below the 2 MB library cap.
    writeFile (file, record + juce::String::repeatedString (" ", 10485760 - record.getNumBytesAsUTF8()));
    ASSERT_EQ (file.getSize(), 10485760);
    EXPECT_TRUE (processor->importPreset (file, true)) << processor->lastError;

    // One byte more is refused with the same size message.
    writeFile (file, record + juce::String::repeatedString (" ", 10485761 - record.getNumBytesAsUTF8()));
    EXPECT_FALSE (processor->importPreset (file, true));
    EXPECT_EQ (processor->lastError, "Invalid preset size");
}

TEST (PresetOperations, RefusedImportsChangeNothing)
{
    Library library;
    library.addPresetFile ("Stored");
    const auto processor = library.open();
    const auto file = library.outside ("Incoming.json");
    const auto whole = fenwa::test::presetText ("Incoming");

    // The file the import writes is named by a new id, matched here by "*".
    const auto readOnlyMessage = "Cannot open local library file " + library.presetFolder().getChildFile ("*.json").getFullPathName().quoted()
                               + ": permission was denied";
    // The refusals cover parse and schema failures, an unsupported cab.model value, a record
    // pushed past the 2 MB cap by swapping version for a long notes string, and a valid record
    // that cannot be written because the preset folder is read-only.
    const std::pair<juce::String, juce::String> cases[] = {
        { "[1, 2, 3]", "Invalid or unsupported preset schema" },                       // JSON, not a preset
        { R"({"name": "x", "parameters": {}})", "Invalid or unsupported preset schema" },
        { whole.substring (0, whole.length() - 20), "Invalid or unsupported preset schema" }, // truncated
        { juce::String ("\x01\x02garbage"), "Invalid or unsupported preset schema" },          // corrupt
        { juce::String::repeatedString ("[", 5000000), "Invalid or unsupported preset schema" }, // nested too deep
        { whole.replace ("\"cab.model\": 1", "\"cab.model\": 2.6"), "Custom IR import is not available in this development build" },
        { whole.replace ("\"version\": \"2.0.0-design\"", "\"notes\": \"" + juce::String::repeatedString ("n", 2100000) + "\""),
          "Library record exceeds 2 MB" },                                              // oversized record
        { whole, readOnlyMessage },                                                      // read-only library folder
    };

    // Taken once; every refusal in the loop must leave both files and presets equal to these.
    const auto files = library.snapshot();
    const auto presets = libraryText (*processor);
    for (const auto& [text, message] : cases)
    {
        writeFile (file, text);
        // Only the last case needs a read-only folder and, as root, an ordinary identity; the
        // optional builds ScopedUnprivileged only then, and its scope ends before the folder is
        // made writable again.
        const bool readOnly = message == readOnlyMessage;
        library.presetFolder().setReadOnly (readOnly);
        {
            std::optional<fenwa::test::ScopedUnprivileged> unprivileged;
            if (readOnly)
                unprivileged.emplace();
            EXPECT_FALSE (processor->importPreset (file, true)) << message;
        }
        library.presetFolder().setReadOnly (false);
        // Compared case-sensitively as a wildcard pattern, so the * in the read-only message
        // stands for the import's new id.
        EXPECT_TRUE (processor->lastError.matchesWildcard (message, false)) << processor->lastError << "\n" << message;
        EXPECT_EQ (library.snapshot(), files);
        EXPECT_EQ (libraryText (*processor), presets);
    }
}

TEST (PresetOperations, LoadRefusalsChangeNothing)
{
    Library library;
    library.addPresetFile ("Stored");
    const auto processor = library.open();
    // A marker value: a refused load must not write lastError at all.
    processor->lastError = "untouched";

    auto broken = fenwa::test::presetRecord ("Broken");
    // amp.gain set to infinity makes the appended record one the load refuses, even though it sits
    // in the array.
    broken["parameters"].getDynamicObject()->setProperty ("amp.gain", std::numeric_limits<double>::infinity());
    // deepCopyJson gives an array independent of the processor's own, so appending leaves the
    // records it already holds alone until presets is replaced.
    auto library2 = fenwa::deepCopyJson (processor->presets);
    library2.append (broken);
    processor->presets = library2;

    const auto generation = processor->paramGeneration.load();
    const auto values = processor->values();
    // Before the start, one past the end and the broken last record; each refusal must leave
    // paramGeneration, values, presetIndex and lastError as they were.
    for (const int index : { -1, library2.size(), library2.size() - 1 })
    {
        EXPECT_FALSE (processor->loadPreset (index)) << index;
        EXPECT_EQ (processor->paramGeneration.load(), generation);
        EXPECT_EQ (processor->values(), values);
        EXPECT_EQ (processor->presetIndex.load(), -1);
        EXPECT_EQ (processor->lastError, "untouched");
    }
}

TEST (PresetOperations, LoadSetsTheSoundButNotBypassTempoOrInstanceSettings)
{
    Library library;
    const auto id = juce::Uuid().toString();
    // Besides a gain of 7.04, the stored record carries bypass, tempo and engine settings that the
    // load must not apply.
    auto text = fenwa::test::presetText ("Loaded", id).replace ("\"amp.gain\": 3.2",
        "\"amp.gain\": 7.04, \"global.bypass\": 1, \"tempo.bpm\": 90, \"engine.quality\": 2, \"engine.oversampling\": 3, \"tempo.source\": 1");
    writeFile (library.presetFolder().getChildFile (id + ".json"), text);
    const auto processor = library.open();
    const int index = factoryCount;

    const auto before = processor->values();
    const auto generation = processor->paramGeneration.load();
    ASSERT_TRUE (processor->loadPreset (index));
    // A successful load advances paramGeneration by exactly two.
    EXPECT_EQ (processor->paramGeneration.load(), generation + 2);
    // The 7.04 stored in the file reads back as 7.0.
    EXPECT_FLOAT_EQ (processor->value (param::ampGain), 7.0f);
    for (const int untouched : { (int) param::globalBypass, (int) param::tempoBpm, (int) param::tempoSource,
                                 (int) param::engineQuality, (int) param::engineOversampling })
        EXPECT_EQ (processor->value (untouched), before[(size_t) untouched]) << untouched;
    EXPECT_EQ (processor->presetName, "Loaded");
    EXPECT_EQ (processor->presetIndex.load(), index);
    // The fixture's visualVariant of 1 becomes both ampVariant and the visualAmpVariant parameter.
    EXPECT_EQ (processor->ampVariant.load(), 1);
    EXPECT_FLOAT_EQ (processor->value (param::visualAmpVariant), 1.0f);
}

TEST (PresetOperations, SaveNamesThePresetAfterTheFileWithoutItsExportExtension)
{
    Library library;
    const auto processor = library.open();

    // The preset name is the file name without .fenwa.json or .json, cut to 64 characters: 70 Ls
    // give 64.
    const std::pair<juce::String, juce::String> cases[] = {
        { "Warm Glass.fenwa.json", "Warm Glass" },
        { "Plain.json", "Plain" },
        { juce::String::repeatedString ("L", 70) + ".fenwa.json", juce::String::repeatedString ("L", 64) } };
    for (const auto& [fileName, name] : cases)
    {
        const auto file = library.outside (fileName);
        ASSERT_TRUE (processor->savePreset (file)) << processor->lastError;
        EXPECT_EQ (processor->presetName, name);
        EXPECT_EQ (processor->presets[processor->presetIndex.load()]["name"].toString(), name);
        EXPECT_EQ (juce::JSON::parse (file)["name"].toString(), name);
        EXPECT_FALSE (file.loadFileAsString().trim().containsChar ('\n')); // exported on one line
    }

    // A name that trims to nothing is refused before any file is written, which is why only three
    // exports remain below.
    EXPECT_FALSE (processor->savePreset (library.outside ("   .json")));
    EXPECT_EQ (processor->lastError, "Preset name is empty");

    // The export leaves nothing but the files themselves beside them.
    EXPECT_EQ ((library.temp / "Outside").getNumberOfChildFiles (juce::File::findFiles, "*"), 3);
}

TEST (PresetOperations, SaveEstimatesTheSearchProfile)
{
    Library library;
    const auto processor = library.open();
    // Applies settings on top of what earlier calls set, saves to the same export file each time
    // and returns the new library record, found through presetIndex.
    const auto save = [&] (std::initializer_list<std::pair<int, float>> settings)
    {
        for (const auto& [index, v] : settings)
            processor->setValue (index, v);
        EXPECT_TRUE (processor->savePreset (library.outside ("Estimate.fenwa.json"))) << processor->lastError;
        return processor->presets[processor->presetIndex.load()];
    };
    const auto near = [] (const juce::var& v, double expected) { EXPECT_NEAR ((double) v, expected, 5.0e-5); };

    // Effects off, so that space and width start from nothing.
    auto record = save ({ { param::chorusEnabled, 0 }, { param::delayEnabled, 0 }, { param::reverbEnabled, 0 }, { param::cabRoom, 0 },
                          { param::modEnabled, 0 }, { param::ampChannel, 0 }, { param::ampGain, 4 } });
    // The first channel at gain 4 gives a gain profile of 0.14, and character.clean is 100 times
    // one minus it: 86.
    near (record["searchProfile"]["gain"], 0.14);
    EXPECT_EQ (record["character"]["clean"], juce::var (86));
    EXPECT_DOUBLE_EQ ((double) record["searchProfile"]["space"], 0.0);
    EXPECT_DOUBLE_EQ ((double) record["searchProfile"]["width"], 0.0);

    record = save ({ { param::ampChannel, 1 }, { param::ampGain, 8 }, { param::ampTreble, 6.3f }, { param::ampPresence, 4 } });
    // The second channel at gain 8 gives 0.92, so clean falls to 8 by the same rule; the effects
    // switched off above stay off.
    near (record["searchProfile"]["gain"], 0.92);
    EXPECT_EQ (record["character"]["clean"], juce::var (8));
    near (record["searchProfile"]["warmth"], 0.4415);
    near (record["searchProfile"]["brightness"], 0.556);
    // Character values are the profile values times 100, rounded: 0.4415 gives 44, 0.556 gives 56
    // and, further down, 0.456 gives 46.
    EXPECT_EQ (record["character"]["warmth"], juce::var (44));
    EXPECT_EQ (record["character"]["brightness"], juce::var (56));

    record = save ({ { param::reverbEnabled, 1 }, { param::reverbMix, 18 }, { param::reverbDecay, 2.4f }, { param::delayEnabled, 1 },
                     { param::delayMix, 20 }, { param::cabEnabled, 1 }, { param::cabMix, 100 }, { param::cabRoom, 28 }, { param::outputMix, 100 } });
    near (record["searchProfile"]["space"], 0.456);
    EXPECT_EQ (record["character"]["ambience"], juce::var (46));

    record = save ({ { param::outputMono, 1 } });
    // Mono forces width to 0, sets the mono flag and clears wide.
    EXPECT_DOUBLE_EQ ((double) record["searchProfile"]["width"], 0.0);
    EXPECT_TRUE ((bool) record["featureFlags"]["mono"]);
    EXPECT_FALSE ((bool) record["featureFlags"]["wide"]);

    // The record holds every stored parameter but the bypass, and the export's own fixed keys.
    EXPECT_EQ (record["parameters"].getDynamicObject()->getProperties().size(), 79);
    EXPECT_FALSE (record["parameters"].hasProperty ("global.bypass"));
    EXPECT_EQ (record["source"].toString(), "User");
    // Saved records get the fixed User source, My Presets bank, estimated profile source and no
    // tags, whatever the base record held.
    EXPECT_EQ (record["bank"].toString(), "My Presets");
    EXPECT_EQ (record["profileSource"].toString(), "estimated-development");
    EXPECT_EQ (record["tags"].size(), 0);
    // Key order is checked as well: both objects are written in these fixed orders, which differ
    // from the fixture's order.
    EXPECT_EQ (fenwa::test::keysOf (record["searchProfile"]), "gain,warmth,brightness,body,space,width,attack,tightness,sustain,dynamics,motion,shimmer");
    EXPECT_EQ (fenwa::test::keysOf (record["featureFlags"]), "chorus,delay,reverb,room,shimmer,motion,tremolo,mono,wide");
}

TEST (PresetOperations, SaveInheritsTheCurrentPresetsOtherKeys)
{
    Library library;
    library.addPresetFile ("Base");
    const auto processor = library.open();
    // No preset is loaded, so the save has to choose a base record by itself.
    ASSERT_EQ (processor->presetIndex.load(), -1);

    ASSERT_TRUE (processor->savePreset (library.outside ("Child.fenwa.json")));
    const auto child = processor->presets[processor->presetIndex.load()];
    const auto base = processor->presets[0]; // with no current preset, the first record is the base
    // These descriptive keys are taken over from the base record, while the child gets an id of
    // its own.
    for (auto* key : { "schemaVersion", "category", "focus", "pickup", "thumbnailRef", "createdAt", "version" })
        EXPECT_EQ (child[key].toString(), base[key].toString()) << key;
    EXPECT_NE (child["id"], base["id"]);
}

TEST (PresetOperations, SaveFailures)
{
    Library library;
    const auto processor = library.open();
    processor->setValue (param::ampGain, 6.0f);
    const auto files = library.snapshot();
    // Taken once; the first two failures must leave both as they are and keep presetIndex at -1.
    const auto presets = libraryText (*processor);

    // The export folder does not exist.
    EXPECT_FALSE (processor->savePreset (library.outside ("Nowhere/Sound.fenwa.json")));
    // Export errors quote the full export path and end with a plain reason.
    EXPECT_EQ (processor->lastError, "Cannot write preset " + library.outside ("Nowhere/Sound.fenwa.json").getFullPathName().quoted()
                                         + ": the folder does not exist");

    // A folder stands where the exported file should go.
    library.outside ("Taken.fenwa.json").createDirectory();
    EXPECT_FALSE (processor->savePreset (library.outside ("Taken.fenwa.json")));
    EXPECT_EQ (processor->lastError, "Cannot replace preset file " + library.outside ("Taken.fenwa.json").getFullPathName().quoted()
                                         + ": a folder of that name is in the way");
    EXPECT_EQ (library.snapshot(), files);
    EXPECT_EQ (libraryText (*processor), presets);
    EXPECT_EQ (processor->presetIndex.load(), -1);

    // The export works but the library folder cannot be written: the exported file stays.
    writeFile (library.presetFolder(), "a file where the folder should be");
    const auto exported = library.outside ("Kept.fenwa.json");
    EXPECT_FALSE (processor->savePreset (exported));
    EXPECT_TRUE (processor->lastError.startsWith ("Preset file saved, but local library failed: ")) << processor->lastError;
    EXPECT_TRUE (exported.existsAsFile());
    EXPECT_EQ (libraryText (*processor), presets);
    EXPECT_EQ (processor->presetName, "Init");
}

TEST (PresetOperations, SaveTakesEveryNameTheFileSystemTakes)
{
    Library library;
    const auto processor = library.open();
    // Each name fills the 255 bytes a file name may have, with ".fenwa.json" 251 of them.
    const juce::String names[] = { juce::String::repeatedString ("a", 240),
                                   juce::String::repeatedString (juce::String::fromUTF8 ("\xc5\xbe"), 120),          // two bytes each
                                   juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8"), 60) }; // four bytes each
    for (const auto& name : names)
    {
        const auto file = library.outside (name + ".fenwa.json");
        // 240 one-byte, 120 two-byte or 60 four-byte characters all make 240 bytes, plus the 11 of
        // .fenwa.json for 251.
        ASSERT_EQ (file.getFileName().getNumBytesAsUTF8(), 251u);
        EXPECT_TRUE (processor->savePreset (file)) << processor->lastError;
        EXPECT_TRUE (file.existsAsFile());
    }
    EXPECT_EQ (fenwa::test::fileNames (library.temp / "Outside").size(), (int) std::size (names)); // no temporary file left
}

TEST (PresetOperations, SaveAndImportStopAtTheStartUpLimit)
{
    Library library;
    for (int i = 0; i < 1024; ++i)
        writeFile (library.presetFolder().getChildFile (juce::Uuid().toString() + ".json"), "[]"); // counted, though not presets
    const auto processor = library.open();
    const auto files = library.snapshot();

    // The limit is checked before exporting, so no export file appears.
    EXPECT_FALSE (processor->savePreset (library.outside ("Extra.fenwa.json")));
    EXPECT_EQ (processor->lastError, "The library already holds 1024 user presets; no more can be added");
    EXPECT_FALSE (library.outside ("Extra.fenwa.json").exists());

    const auto file = library.outside ("Incoming.json");
    writeFile (file, fenwa::test::presetText ("Incoming"));
    EXPECT_FALSE (processor->importPreset (file, false));
    // The import is refused with the same message, and the snapshot shows that nothing in the
    // library changed.
    EXPECT_EQ (processor->lastError, "The library already holds 1024 user presets; no more can be added");
    EXPECT_EQ (library.snapshot(), files);
}

TEST (PresetOperations, ExportThenImportRoundTrip)
{
    Library library;
    const auto processor = library.open();
    processor->setValue (param::ampGain, 6.5f);
    processor->setValue (param::reverbMix, 33.0f);
    const auto file = library.outside ("Round Trip.fenwa.json");
    ASSERT_TRUE (processor->savePreset (file));
    const auto saved = processor->presets[processor->presetIndex.load()];

    // Importing the exported file must bring every saved parameter back under a new id.
    ASSERT_TRUE (processor->importPreset (file, true)) << processor->lastError;
    const auto imported = processor->presets[processor->presets.size() - 1];
    EXPECT_EQ (imported["name"].toString(), "Round Trip");
    EXPECT_NE (imported["id"], saved["id"]);
    for (const auto& entry : saved["parameters"].getDynamicObject()->getProperties())
        EXPECT_EQ ((double) imported["parameters"][entry.name], (double) entry.value) << entry.name.toString();
    EXPECT_TRUE (imported["parameters"].hasProperty ("global.bypass")); // completed by the import

    // Changing the gain first shows that the load, not leftover state, restores 6.5.
    processor->setValue (param::ampGain, 1.0f);
    ASSERT_TRUE (processor->loadPreset (processor->presets.size() - 1));
    EXPECT_FLOAT_EQ (processor->value (param::ampGain), 6.5f);
    EXPECT_FLOAT_EQ (processor->value (param::reverbMix), 33.0f);
}

TEST (PresetOperations, FavouritesPlaylistsAndTunerSurviveARestart)
{
    Library library;
    juce::String savedId;
    {
        const auto processor = library.open();
            ASSERT_TRUE (processor->savePreset (library.outside ("Keeper.fenwa.json")));
        savedId = processor->presets[processor->presetIndex.load()]["id"].toString();

        // Favouriting savedId, then toggling another id on and off, leaves only savedId.
        ASSERT_TRUE (processor->toggleFavorite (savedId));
        ASSERT_TRUE (processor->toggleFavorite ("ZQ2-CF-01"));
        ASSERT_TRUE (processor->toggleFavorite ("ZQ2-CF-01"));
        EXPECT_EQ (processor->favorites, juce::StringArray (savedId));

        // The name is stored trimmed as the fifth playlist, after the four defaults.
        ASSERT_TRUE (processor->createPlaylist ("  Gig  "));
        EXPECT_EQ (processor->playlists[4]["name"].toString(), "Gig");
        ASSERT_TRUE (processor->togglePlaylistPreset (4, savedId));
        // Only ids present in the library can be added, and index 9 lies past the five playlists.
        EXPECT_FALSE (processor->togglePlaylistPreset (4, "not-in-library"));
        EXPECT_FALSE (processor->togglePlaylistPreset (9, savedId));

        // Values outside 430 to 450 are clamped and the call still returns true.
        ASSERT_TRUE (processor->setTunerReference (425));
        EXPECT_EQ (processor->tunerReferenceHz.load(), 430);
        ASSERT_TRUE (processor->setTunerReference (460));
        EXPECT_EQ (processor->tunerReferenceHz.load(), 450);
    }

    // A new processor over the same folder must read all of this back from disk, with no start-up
    // summary.
    const auto reopened = library.open();
    EXPECT_EQ (reopened->lastError, "");
    ASSERT_EQ (reopened->presets.size(), factoryCount + 1);
    EXPECT_EQ (reopened->presets[factoryCount]["id"].toString(), savedId);
    EXPECT_EQ (reopened->presets[factoryCount]["name"].toString(), "Keeper");
    EXPECT_EQ (reopened->favorites, juce::StringArray (savedId));
    ASSERT_EQ (reopened->playlists.size(), 5);
    EXPECT_EQ (reopened->playlists[4]["ids"][0].toString(), savedId);
    EXPECT_EQ (reopened->tunerReferenceHz.load(), 450);

    // Toggling the preset out of the playlist again empties it.
    ASSERT_TRUE (reopened->togglePlaylistPreset (4, savedId));
    EXPECT_EQ (reopened->playlists[4]["ids"].size(), 0);
}

TEST (PresetOperations, PlaylistLimitAndFailingWritesKeepTheMembers)
{
    Library library;
    const auto processor = library.open();
    // Four more on top of the four defaults reach the 8-playlist cap.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (processor->createPlaylist ("Extra " + juce::String (i)));
    const auto eight = juce::JSON::toString (processor->playlists, true);

    EXPECT_FALSE (processor->createPlaylist ("Ninth"));
    EXPECT_EQ (processor->lastError, juce::String::fromUTF8 ("Use up to 8 playlists with unique names (1\xe2\x80\x93" "40 characters)."));
    EXPECT_EQ (juce::JSON::toString (processor->playlists, true), eight);

    const auto files = library.snapshot();
    // A read-only root under an ordinary identity makes both writes fail; lastError holds the
    // message of the last one, for Preferences.json.
    library.root.setReadOnly (true);
    {
        fenwa::test::ScopedUnprivileged unprivileged;
        EXPECT_FALSE (processor->toggleFavorite ("x"));
        EXPECT_FALSE (processor->setTunerReference (445));
    }
    library.root.setReadOnly (false);
    EXPECT_EQ (processor->lastError, "Cannot open local library file " + library.root.getChildFile ("Preferences.json").getFullPathName().quoted()
                                         + ": permission was denied");
    // The in-memory favourites and tuner value stay as they were, so failed writes leave no trace
    // in memory.
    EXPECT_TRUE (processor->favorites.isEmpty());
    EXPECT_EQ (processor->tunerReferenceHz.load(), 440);
    EXPECT_EQ (library.snapshot(), files);
}
