// What the library does with files it cannot take: nothing the user stored may be lost.
#include "core/PluginProcessor.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using fenwa::test::TempFolder;

namespace
{
// A library file and the processor operation that writes it.
struct LibraryFile
{
    juce::String name;
    std::function<bool (FenwaProcessor&)> change;
};

const LibraryFile favourites { "Favorites.json", [] (FenwaProcessor& p) { return p.toggleFavorite ("ZQ2-CF-01"); } };
const LibraryFile playlists { "Playlists.json", [] (FenwaProcessor& p) { return p.createPlaylist ("Gig " + juce::String (p.playlists.size())); } };
const LibraryFile preferences { "Preferences.json", [] (FenwaProcessor& p) { return p.setTunerReference (p.tunerReferenceHz.load() == 445 ? 446 : 445); } };

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock binary()
{
    juce::MemoryBlock bytes;
    for (int i = 0; i < 512; ++i)
        bytes.append (&i, 1);
    return bytes;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::String keptNotice (const juce::String& name, const juce::String& keptName)
{
    return name + " could not be read; it was kept as " + keptName;
}

juce::String ninePlaylists()
{
    juce::StringArray lists;
    for (int i = 0; i < 9; ++i)
        lists.add (R"({"name": "Set )" + juce::String (i) + R"(", "ids": ["ZQ2-CF-01"]})");
    return "[" + lists.joinIntoString (", ") + "]";
}
} // namespace

TEST (DamagedLibraryFiles, AreKeptBesideBeforeTheFirstWriteOverThem)
{
    const auto oversized = R"({"schemaVersion": 1, "ids": ["mine"], "pad": ")" + juce::String::repeatedString ("p", 2097152) + "\"}";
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
        TempFolder temp;
        const auto root = temp / "Library";
        const auto target = root.getChildFile (file.name);
        root.createDirectory();
        target.replaceWithData (content.getData(), content.getSize());

        FenwaProcessor processor (root);
        ASSERT_TRUE (file.change (processor)) << processor.lastError;
        const auto kept = root.getChildFile (file.name + ".unreadable");
        EXPECT_EQ (processor.lastError, keptNotice (file.name, kept.getFileName()));
        EXPECT_EQ (contentOf (kept), content);

        // The file now reads, so the next write keeps nothing.
        ASSERT_TRUE (file.change (processor)) << processor.lastError;
        EXPECT_EQ (fenwa::test::fileNames (root), juce::StringArray (file.name, kept.getFileName()));

        // Damaged once more: a second copy, the first one untouched.
        target.replaceWithData (content.getData(), content.getSize());
        ASSERT_TRUE (file.change (processor)) << processor.lastError;
        const auto second = root.getChildFile (file.name + " (2).unreadable");
        EXPECT_EQ (processor.lastError, keptNotice (file.name, second.getFileName()));
        EXPECT_EQ (contentOf (second), content);
        EXPECT_EQ (contentOf (kept), content);
    }
}

TEST (DamagedLibraryFiles, AFileThatCannotBeOpenedIsKeptToo)
{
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
            fenwa::test::UnreadableFile unreadable (target);
            if (! unreadable.unreadable())
                GTEST_SKIP() << fenwa::test::UnreadableFile::cannotMessage;

            FenwaProcessor processor (root);
            ASSERT_TRUE (file.change (processor)) << processor.lastError;
            EXPECT_EQ (processor.lastError, keptNotice (file.name, file.name + ".unreadable"));
        }
        EXPECT_EQ (contentOf (root.getChildFile (file.name + ".unreadable")), content);
    }
}

TEST (DamagedLibraryFiles, ReadableFilesAreWrittenOverWithoutACopy)
{
    TempFolder temp;
    const auto root = temp / "Library";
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
    EXPECT_EQ (processor.favorites, juce::StringArray ("mine", "ZQ2-CF-01"));
}
