// What the library does with files it cannot take: nothing the user stored may be lost.
#include "core/PluginProcessor.h"
#include "core/PresetRecord.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using fenwa::test::TempFolder;

namespace
{
// A library file and the processor operation that writes it.
struct LibraryFile
{
    juce::String name;
    // The processor call that writes this file, returning success. Tests call it several times, so
    // every call has to cause a fresh write.
    std::function<bool (FenwaProcessor&)> change;
};

// Toggling one fixed id alternately adds and removes it, and either way the file is written.
const LibraryFile favourites { "Favorites.json", [] (FenwaProcessor& p) { return p.toggleFavorite ("ZQ2-CF-01"); } };
// The name includes the current count ("Gig 0", then "Gig 1"), so repeated calls never reuse a
// name.
const LibraryFile playlists { "Playlists.json", [] (FenwaProcessor& p) { return p.createPlaylist ("Gig " + juce::String (p.playlists.size())); } };
// Flips between 445 and 446, so every call changes the stored value.
const LibraryFile preferences { "Preferences.json", [] (FenwaProcessor& p) { return p.setTunerReference (p.tunerReferenceHz.load() == 445 ? 446 : 445); } };

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // The UTF-8 bytes of the text, without a terminating zero.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock binary()
{
    juce::MemoryBlock bytes;
    // Appends the first byte in memory of each counter value. This gives 512 bytes that include
    // zeros and cannot be read as JSON text.
    for (int i = 0; i < 512; ++i)
        bytes.append (&i, 1);
    return bytes;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A missing file leaves the block empty, so comparing against the expected bytes also catches
    // absence.
    file.loadFileAsData (bytes);
    return bytes;
}

juce::String keptNotice (const juce::String& name, const juce::String& keptName)
{
    // The exact wording lastError must hold; keptName is a bare file name, not a path.
    return name + " could not be read; it was kept as " + keptName;
}

juce::String ninePlaylists()
{
    juce::StringArray lists;
    // The JSON is well formed, yet the test expects it to be kept aside as damaged, so nine
    // playlists are more than the library accepts.
    for (int i = 0; i < 9; ++i)
        lists.add (R"({"name": "Set )" + juce::String (i) + R"(", "ids": ["ZQ2-CF-01"]})");
    return "[" + lists.joinIntoString (", ") + "]";
}
} // namespace

// For each case, the first write moves the damaged file aside as "<name>.unreadable" and still
// succeeds. The next write keeps nothing, and damaging the file again yields "<name>
// (2).unreadable" beside the first copy.
TEST (DamagedLibraryFiles, AreKeptBesideBeforeTheFirstWriteOverThem)
{
    // A valid favourites object padded with 2097152 characters, so only the 2 MB cap makes it
    // unreadable.
    const auto oversized = R"({"schemaVersion": 1, "ids": ["mine"], "pad": ")" + juce::String::repeatedString ("p", 2097152) + "\"}";
    // Some cases parse as JSON but have the wrong shape (an array, ids as a string), so damage
    // covers failing the expected structure as well as failing to parse.
    const std::tuple<LibraryFile, const char*, juce::MemoryBlock> cases[] = {
        { favourites, "truncated", bytesOf (R"({"schemaVersion": 1, "ids": ["mine", "yo)") },
        { favourites, "binary", binary() },
        { favourites, "an array", bytesOf (R"(["mine"])") },
        { favourites, "ids not an array", bytesOf (R"({"schemaVersion": 1, "ids": "mine"})") },
        { favourites, "over 2 MB", bytesOf (oversized) },
        { favourites, "nested too deep", bytesOf (R"({"ids": )" + juce::String::repeatedString ("[", 100) + juce::String::repeatedString ("]", 100) + "}") },
        { playlists, "nine playlists", bytesOf (ninePlaylists()) },
        { playlists, "names equal but for case", bytesOf (R"([{"name": "Live", "ids": []}, {"name": "LIVE ", "ids": []}])") },
        { playlists, "truncated", bytesOf (R"([{"name": "Live", "ids": ["ZQ2)") },
        { preferences, "not JSON", bytesOf ("tunerA4 = 432") } };

    for (const auto& [file, damage, content] : cases)
    {
        SCOPED_TRACE (file.name + ", " + damage);
        // A fresh folder per case, so copies left by earlier cases cannot shift the " (2)"
        // numbering.
        TempFolder temp;
        const auto root = temp / "Library";
        const auto target = root.getChildFile (file.name);
        root.createDirectory();
        target.replaceWithData (content.getData(), content.getSize());

        FenwaProcessor processor (root);
        ASSERT_TRUE (file.change (processor)) << processor.lastError;
        const auto kept = root.getChildFile (file.name + ".unreadable");
        EXPECT_EQ (processor.lastError, keptNotice (file.name, kept.getFileName()));
        // The kept copy must match the damaged original byte for byte, including the binary case.
        EXPECT_EQ (contentOf (kept), content);

        // The file now reads, so the next write keeps nothing.
        ASSERT_TRUE (file.change (processor)) << processor.lastError;
        EXPECT_EQ (fenwa::test::fileNames (root), juce::StringArray (file.name, kept.getFileName()));

        // Damaged once more: a second copy, the first one untouched.
        target.replaceWithData (content.getData(), content.getSize());
        ASSERT_TRUE (file.change (processor)) << processor.lastError;
        // The existing ".unreadable" copy is not overwritten; the next name inserts " (2)" before
        // the suffix.
        const auto second = root.getChildFile (file.name + " (2).unreadable");
        EXPECT_EQ (processor.lastError, keptNotice (file.name, second.getFileName()));
        EXPECT_EQ (contentOf (second), content);
        EXPECT_EQ (contentOf (kept), content);
    }
}

TEST (DamagedLibraryFiles, AFileThatCannotBeOpenedIsKeptToo)
{
    // Only favourites and playlists are checked here; preferences are left out.
    for (const auto& file : { favourites, playlists })
    {
        SCOPED_TRACE (file.name);
        TempFolder temp;
        const auto root = temp / "Library";
        const auto target = root.getChildFile (file.name);
        const auto content = bytesOf (file.name == "Favorites.json" ? R"({"schemaVersion": 1, "ids": ["mine"]})"
                                                                     : R"([{"name": "Mine", "ids": ["ZQ2-CF-01"]}])");
        root.createDirectory();
        target.replaceWithData (content.getData(), content.getSize());

        {
            // For the life of this block the fixture makes the file impossible to open; if it
            // reports failure, the test is skipped.
            fenwa::test::UnreadableFile unreadable (target);
            if (! unreadable.unreadable())
                GTEST_SKIP() << fenwa::test::UnreadableFile::cannotMessage;

            FenwaProcessor processor (root);
            ASSERT_TRUE (file.change (processor)) << processor.lastError;
            EXPECT_EQ (processor.lastError, keptNotice (file.name, file.name + ".unreadable"));
        }
        // Checked only after the block, once the fixture has been destroyed.
        EXPECT_EQ (contentOf (root.getChildFile (file.name + ".unreadable")), content);
    }
}

TEST (DamagedLibraryFiles, ReadableFilesAreWrittenOverWithoutACopy)
{
    TempFolder temp;
    const auto root = temp / "Library";
    // These files read but hold odd values: a number and a duplicate among the ids, and a string
    // for tunerA4. They count as readable, so each is written over with no copy.
    fenwa::test::writeFile (root.getChildFile ("Favorites.json"), R"({"schemaVersion": 1, "ids": ["mine", 7, "mine"]})");
    fenwa::test::writeFile (root.getChildFile ("Playlists.json"), "[]");
    fenwa::test::writeFile (root.getChildFile ("Preferences.json"), R"({"tunerA4": "high"})");

    FenwaProcessor processor (root);
    for (const auto& file : { favourites, playlists, preferences })
    {
        processor.lastError.clear();
        ASSERT_TRUE (file.change (processor)) << file.name << ": " << processor.lastError;
        EXPECT_EQ (processor.lastError, "") << file.name;
    }
    EXPECT_EQ (fenwa::test::fileNames (root), juce::StringArray ("Favorites.json", "Playlists.json", "Preferences.json"));
    // Rewriting dropped the 7 and the second "mine", then the toggle appended ZQ2-CF-01.
    EXPECT_EQ (processor.favorites, juce::StringArray ("mine", "ZQ2-CF-01"));
}

namespace
{
juce::File addPreset (const juce::File& root, const juce::String& fileName, const juce::MemoryBlock& content)
{
    // Creates the Presets folder if needed and writes the file into it.
    const auto file = root.getChildFile ("Presets").getChildFile (fileName);
    file.getParentDirectory().createDirectory();
    if (content.isEmpty())
        file.create(); // replaceWithData would delete the file instead
    else
        file.replaceWithData (content.getData(), content.getSize());
    return file;
}

juce::File addValidPreset (const juce::File& root, const juce::String& name)
{
    // The file name is a fresh Uuid plus ".json", matching the id written in the preset text.
    const auto id = juce::Uuid().toString();
    return addPreset (root, id + ".json", bytesOf (fenwa::test::presetText (name, id)));
}
} // namespace

// Each damage kind is tried alone beside one good preset, expecting a count of 1. Then all kinds
// go together into one library, expecting a count equal to the number of kinds.
TEST (DamagedPresetFiles, EverySkippedFileIsCountedAtStartUp)
{
    const auto whole = fenwa::test::presetText ("Whole");
    // "over 2 MB" swaps the version field for a 2097152-character notes field and leaves the rest
    // valid. "refused by validation" changes schemaVersion from 1 to 2.
    const std::pair<const char*, juce::MemoryBlock> kinds[] = {
        { "truncated", bytesOf (whole.substring (0, whole.length() / 2)) },
        { "empty", {} },
        { "binary", binary() },
        { "nested too deep", bytesOf (juce::String::repeatedString ("[", 100000)) },
        { "over 2 MB", bytesOf (whole.replace ("\"version\": \"2.0.0-design\"", "\"notes\": \"" + juce::String::repeatedString ("n", 2097152) + "\"")) },
        { "an array", bytesOf ("[" + whole + "]") },
        { "refused by validation", bytesOf (whole.replace ("\"schemaVersion\": 1", "\"schemaVersion\": 2")) } };

    TempFolder all;
    const auto allRoot = all / "Library";
    addValidPreset (allRoot, "Good");
    for (const auto& [kind, content] : kinds)
    {
        SCOPED_TRACE (kind);
        TempFolder temp;
        const auto root = temp / "Library";
        addValidPreset (root, "Good");
        addPreset (root, "damaged.json", content);
        // Spaces become hyphens, so every kind gets its own file name in the shared library.
        addPreset (allRoot, juce::String (kind).replaceCharacter (' ', '-') + ".json", content);

        FenwaProcessor processor (root);
        EXPECT_EQ (processor.lastError, "1 invalid local presets skipped");
        // The good preset still loads, as the last entry of presets.
        EXPECT_EQ (processor.presets[processor.presets.size() - 1]["name"].toString(), "Good");
    }

    FenwaProcessor processor (allRoot);
    EXPECT_EQ (processor.lastError, juce::String (std::size (kinds)) + " invalid local presets skipped");
}

TEST (DamagedPresetFiles, FilesBeyondTheLimitAreCountedApart)
{
    TempFolder temp;
    const auto root = temp / "Library";
    for (int i = 0; i < fenwa::LibraryStore::maxUserPresets + 2; ++i)
        addValidPreset (root, "Preset " + juce::String (i));
    // With 1026 valid presets plus this empty one, 1024 are read, 2 fall beyond the limit and the
    // empty file is skipped, giving 3.
    addPreset (root, "00-empty.json", {}); // sorts first: skipped, and not one of the 1024 read

    FenwaProcessor processor (root);
    // Every factory preset plus exactly maxUserPresets user presets.
    EXPECT_EQ (processor.presets.size(), fenwa::factoryData()["presets"].size() + fenwa::LibraryStore::maxUserPresets);
    EXPECT_EQ (processor.lastError, "3 invalid local presets skipped (2 beyond the limit of 1024)");
}

TEST (DamagedPresetFiles, AnUnreadablePresetFileIsCountedAndNamed)
{
    TempFolder temp;
    const auto root = temp / "Library";
    addValidPreset (root, "Good");
    const auto locked = addValidPreset (root, "Locked");

    fenwa::test::UnreadableFile unreadable (locked);
    if (! unreadable.unreadable())
        GTEST_SKIP() << fenwa::test::UnreadableFile::cannotMessage;

    FenwaProcessor processor (root);
    EXPECT_EQ (processor.lastError, "1 invalid local presets skipped (1 unreadable)");
    EXPECT_EQ (processor.presets[processor.presets.size() - 1]["name"].toString(), "Good");
    // Unlike library files, a skipped preset is not moved aside.
    EXPECT_TRUE (locked.existsAsFile()); // skipped, never touched
}

TEST (DamagedPresetFiles, APresetsFolderThatCannotBeListedIsCountedWithItsPath)
{
    // A file in the folder's place fails for every user; a folder of mode 000 only where the
    // process can take an ordinary user's identity, so it comes last and may skip.
    struct Case
    {
        const char* name;
        bool fileInItsPlace;
    };
    // Two ways to make the Presets folder impossible to list.
    const Case cases[] = { { "a file in its place", true }, { "mode 000", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        const auto root = temp / "Library";
        const auto folder = root.getChildFile ("Presets");
        // Set only in the mode 000 case, and reset before skipping.
        std::unique_ptr<fenwa::test::UnreadableFile> unreadable;
        if (c.fileInItsPlace)
        {
            fenwa::test::writeFile (folder, fenwa::test::presetText ("Mine"));
        }
        else
        {
            addValidPreset (root, "Mine");
            unreadable = std::make_unique<fenwa::test::UnreadableFile> (folder);
            if (! unreadable->unreadable())
            {
                unreadable.reset();
                GTEST_SKIP() << fenwa::test::UnreadableFile::cannotMessage;
            }
        }

        // The folder counts as one skipped item and is named by its full path, in both lastError
        // and startUpNotice.
        const auto expected = "1 invalid local presets skipped (the folder " + folder.getFullPathName() + " could not be read)";
        {
            FenwaProcessor processor (root);
            EXPECT_EQ (processor.lastError, expected);
            EXPECT_EQ (processor.startUpNotice, expected);
            // No user preset loads, only the factory ones.
            EXPECT_EQ (processor.presets.size(), fenwa::factoryData()["presets"].size());
        }
        unreadable.reset();
        chmod (folder.getFullPathName().toRawUTF8(), 0755); // lets an ordinary user's clean-up in again
    }
}
