/*
 * Exercises the on-disk library store directly: each test builds a LibraryStore over a fresh
 * TempFolder, plants files with the fixture helpers, then checks what the read methods return and
 * what the write methods leave on disk. Reads are expected to fall back to empty lists, defaults
 * or skipped files on bad input, and to write nothing themselves. Writes go through the atomic
 * JSON path, which must refuse oversize records, put a readable reason in the error argument and
 * leave the target as it was. The store's own constants, maxFileBytes and maxUserPresets, serve as
 * the boundaries under test.
 */
#include "core/AtomicFile.h"
#include "core/LibraryStore.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <ctime>

using fenwa::LibraryStore;
using fenwa::test::TempFolder;
using fenwa::test::writeFile;

namespace
{
// Turns file text back into a var so written files can be inspected; juce::JSON::parse gives a
// void var when the text does not parse.
juce::var parse (const juce::String& text)
{
    return juce::JSON::parse (text);
}

// Collects each playlist's name in order; lists must hold an array, as readPlaylists returns,
// because the array pointer is dereferenced without a check.
juce::StringArray playlistNames (const juce::var& lists)
{
    juce::StringArray names;
    for (const auto& list : *lists.getArray())
        names.add (list["name"].toString());
    return names;
}

// The four playlists readPlaylists falls back to when Playlists.json is missing or refused, in the
// order it returns them.
const juce::StringArray defaultNames { "Live Set", "Recording", "Ambient Ideas", "Underground Tones" };
} // namespace

// A default-constructed juce::File as root makes the store pick its own folder under the user's
// application data directory.
TEST (LibraryStore, EmptyRootMeansTheUsersApplicationDataFolder)
{
    const LibraryStore store { juce::File() };
    EXPECT_EQ (store.root, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("QORV/Fenwa"));
}

// Every read on a folder that does not exist returns its default: no presets, no favourites, 440
// Hz and the four default playlists. Only the first writePreset creates the root and its preset
// folder.
TEST (LibraryStore, FreshFolderGivesDefaultsAndTheFirstWriteCreatesIt)
{
    TempFolder temp;
    const LibraryStore store { temp / "QORV/Fenwa" };

    EXPECT_TRUE (store.readPresets().empty());
    EXPECT_TRUE (store.readFavorites().isEmpty());
    EXPECT_EQ (store.readTunerReference(), 440);
    EXPECT_EQ (playlistNames (store.readPlaylists()), defaultNames);
    EXPECT_FALSE (store.root.exists()); // reading writes nothing, not even the defaults

    juce::String error;
    ASSERT_TRUE (store.writePreset (fenwa::test::presetRecord ("First"), error)) << error;
    EXPECT_TRUE (store.presetFolder().isDirectory());
    EXPECT_EQ (store.readPresets().size(), 1u);
}

TEST (LibraryStore, ReadsTheFirst1024PresetFilesInCaseInsensitivePathOrder)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    const auto folder = store.presetFolder();
    folder.createDirectory();

    for (int i = 0; i < 1030; ++i)
        writeFile (folder.getChildFile ((i % 2 == 0 ? "p" : "P") + juce::String (i).paddedLeft ('0', 4) + ".json"),
                   "{\"n\": " + juce::String (i) + "}");
    // Skipped without being counted: an empty file and one over 2 MiB, sorting among the first.
    writeFile (folder.getChildFile ("p0000a.json"), "");
    writeFile (folder.getChildFile ("P0000b.json"), "{\"pad\": \"" + juce::String::repeatedString ("x", 2097152) + "\"}");

    // Traced order: p0000.json, p0000a.json, P0000b.json, P0001.json, because '.' sorts before
    // letters. The two bad files therefore sit inside the first 1024 names; had they taken slots,
    // p1022 and p1023 would drop out and the index check below would fail.
    const auto records = store.readPresets();
    ASSERT_EQ (records.size(), 1024u);
    // Each record's n equals its position, proving both the order and that nothing past p1023 was
    // read.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ ((int) records[(size_t) i]["n"], i);
}

TEST (LibraryStore, SkipsPresetFilesThatAreNotJsonObjects)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    const auto folder = store.presetFolder();
    const auto full = fenwa::test::presetText ("Whole");

    // Only g-whole.json is both named .json and a JSON object holding a record. Arrays, bare
    // numbers, plain text, a record cut in half and the two deeply nested inputs all read as
    // nothing, and the .txt file is ignored even though its content is valid.
    const std::pair<const char*, juce::String> files[] = {
        { "a-array.json", "[1, 2, 3]" },
        { "b-number.json", "42" },
        { "c-text.json", "this is not JSON" },
        { "d-truncated.json", full.substring (0, full.length() / 2) },
        { "e-deep.json", juce::String::repeatedString ("[", 2000000) }, // would overflow the parser's stack
        { "f-deep-object.json", "{\"a\": " + juce::String::repeatedString ("{\"a\": ", 100) + "1" + juce::String::repeatedString ("}", 101) },
        { "g-whole.json", full },
        { "h-not-json-name.txt", full } };
    for (const auto& [name, text] : files)
        writeFile (folder.getChildFile (name), text);

    const auto records = store.readPresets();
    ASSERT_EQ (records.size(), 1u);
    // The one record returned is the whole fixture.
    EXPECT_EQ (records[0]["name"].toString(), "Whole");
}

TEST (LibraryStore, PresetFilesAreNamedByTheCanonicalUuid)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    const juce::Uuid uuid;
    // The record's id is an upper-case dashed spelling of the UUID, while the file must take the
    // juce::Uuid::toString form, so both spellings of one UUID land on the same file name.
    const auto spelled = uuid.toDashedString().toUpperCase();

    juce::String error;
    ASSERT_TRUE (store.writePreset (fenwa::test::presetRecord ("Named", spelled), error)) << error;
    EXPECT_EQ (fenwa::test::fileNames (store.presetFolder()), juce::StringArray (uuid.toString() + ".json"));
    EXPECT_EQ (store.readPresets()[0]["id"].toString(), spelled); // the record itself is written unchanged
}

TEST (LibraryStore, FavouritesKeepValidTextsOnceInOrder)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    const auto long65 = juce::String::repeatedString ("x", 65);
    writeFile (temp / "Favorites.json",
               R"({"schemaVersion": 7, "ids": ["b", "a", "b", 5, "", ")" + long65 + R"(", "a", null]})");
    // The read keeps strings of 0 to 64 characters in first-seen order: the repeats of b and a,
    // the number 5, the 65-character id and null are dropped, while the empty string survives. A
    // schemaVersion of 7 does not stop the read.
    EXPECT_EQ (store.readFavorites(), juce::StringArray ("b", "a", ""));

    juce::String error;
    ASSERT_TRUE (store.writeFavorites ({ "z", "y" }, error));
    // The written file carries schemaVersion 1 even though the file it replaced said 7.
    const auto written = parse ((temp / "Favorites.json").loadFileAsString());
    EXPECT_EQ ((int) written["schemaVersion"], 1);
    EXPECT_EQ (store.readFavorites(), juce::StringArray ("z", "y"));
}

namespace
{
// Processor time of the calling thread only, through CLOCK_THREAD_CPUTIME_ID, so other work
// loading the machine does not count against the bound below.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}
} // namespace

// The read must be linear in the number of ids. Its speed goal (1 s) is measured in bench/; this
// bound, ten times that in processor time, only tells linear from quadratic (a minute here).
TEST (LibraryStore, AFullFavouritesFileIsReadInLinearTime)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    // This many five-character ids is the count the fixture gives for a 2 MB favourites file, so
    // this is close to the largest file the store reads; the ASSERT_LE confirms it still fits
    // under maxFileBytes.
    constexpr int distinct = 258738;

    const auto ids = fenwa::test::shortIds (distinct);
    auto stored = ids;
    // Appended last, so the expected result is exactly ids and the duplicate check must scan the
    // whole list.
    stored.add (ids[7]); // read once only
    writeFile (temp / "Favorites.json", fenwa::test::compactFavourites (stored));
    ASSERT_LE ((temp / "Favorites.json").getSize(), LibraryStore::maxFileBytes);

    const auto started = threadSeconds();
    const auto favourites = store.readFavorites();
    const auto seconds = threadSeconds() - started;

    EXPECT_EQ (favourites, ids); // all of them, in order, the repeated one once
    EXPECT_LT (seconds, 10.0) << "reading " << distinct << " favourites took " << seconds << " s of processor time";
}

TEST (LibraryStore, FavouritesAndPreferencesAreReadUpToTheSizeTheyAreWrittenWith)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    // 1,200,000 padding characters put each file past 1 MiB but under the 2 MiB cap, so the reads
    // must accept any size the writes may produce rather than a smaller read limit.
    const auto padding = juce::String::repeatedString ("p", 1200000); // over 1 MiB, under 2 MiB

    juce::StringArray many;
    many.add ("keep");
    juce::String error;
    // Creates Favorites.json through the store; the writeFile below then replaces it with the
    // padded text.
    ASSERT_TRUE (store.writeFavorites (many, error));
    writeFile (temp / "Favorites.json", R"({"schemaVersion": 1, "ids": ["keep"], "pad": ")" + padding + "\"}");
    EXPECT_EQ (store.readFavorites(), juce::StringArray ("keep"));

    writeFile (temp / "Preferences.json", R"({"schemaVersion": 1, "tunerA4": 445, "theme": ")" + padding + "\"}");
    EXPECT_EQ (store.readTunerReference(), 445);
    // writeTunerReference merges into the existing preferences object, so the hand-written 1.2 MB
    // theme value must come back unchanged beside the new tunerA4.
    ASSERT_TRUE (store.writeTunerReference (432, error)) << error;
    const auto prefs = parse ((temp / "Preferences.json").loadFileAsString());
    EXPECT_EQ (prefs["theme"].toString(), padding); // the other key survives the write
    EXPECT_EQ ((int) prefs["tunerA4"], 432);

    // Beyond the write cap the files read as empty or default.
    const auto huge = juce::String::repeatedString ("p", 2097152);
    // The 2,097,152 padding characters alone reach 2 MiB, so with the JSON around them each file
    // is over the cap and reads as if it were absent.
    writeFile (temp / "Favorites.json", R"({"ids": ["keep"], "pad": ")" + huge + "\"}");
    writeFile (temp / "Preferences.json", R"({"tunerA4": 445, "pad": ")" + huge + "\"}");
    EXPECT_TRUE (store.readFavorites().isEmpty());
    EXPECT_EQ (store.readTunerReference(), 440);
}

TEST (LibraryStore, TunerReferenceIsClampedToItsRange)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    // Reads clamp tunerA4 to 430 through 450 and drop fractions: 500 gives 450, 425 gives 430 and
    // 441.9 gives 441. The text abc converts to 0 and clamps to 430, while a missing key, a
    // non-object and unparsable text all give the default 440.
    const std::pair<const char*, int> cases[] = {
        { R"({"tunerA4": 500})", 450 }, { R"({"tunerA4": 425})", 430 }, { R"({"tunerA4": "abc"})", 430 },
        { R"({"tunerA4": 441.9})", 441 }, { R"({"schemaVersion": 1})", 440 }, { "[1]", 440 }, { "{", 440 } };
    for (const auto& [text, expected] : cases)
    {
        writeFile (temp / "Preferences.json", text);
        EXPECT_EQ (store.readTunerReference(), expected) << text;
    }

    writeFile (temp / "Preferences.json", R"({"schemaVersion": 1, "tunerA4": 440, "other": [1, 2]})");
    juce::String error;
    // Writing 0 is accepted; it reads back as 430, and the other key's two-element array survives
    // the write.
    ASSERT_TRUE (store.writeTunerReference (0, error));
    EXPECT_EQ (store.readTunerReference(), 430);
    EXPECT_EQ (parse ((temp / "Preferences.json").loadFileAsString())["other"].size(), 2);
}

TEST (LibraryStore, PlaylistRules)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    // Builds the JSON text of an array of n distinct string ids, id0 up to id(n-1).
    const auto ids = [] (int n)
    {
        juce::StringArray list;
        for (int i = 0; i < n; ++i)
            list.add ("\"id" + juce::String (i) + "\"");
        return "[" + list.joinIntoString (",") + "]";
    };
    // Builds the JSON text of n empty playlists named List 0 up to List n-1.
    const auto lists = [] (int n)
    {
        juce::StringArray entries;
        for (int i = 0; i < n; ++i)
            entries.add (R"({"name": "List )" + juce::String (i) + R"(", "ids": []})");
        return "[" + entries.joinIntoString (",") + "]";
    };

    // Each text is paired with whether the store accepts it. Accepted texts come back exactly as
    // written, including the untrimmed name, duplicate ids and ids no preset has. Refusals cover
    // names equal once trimmed and compared without case, more than 8 lists, a 41-character or
    // blank name, more than 1100 ids, an empty or non-string id, a missing ids key and a top-level
    // object.
    const std::pair<juce::String, bool> cases[] = {
        { "[]", true },
        { R"([{"name": " Rock ", "ids": ["a", "a", "unknown"]}])", true },
        { R"([{"name": "Rock", "ids": []}, {"name": "  rOCK ", "ids": []}])", false },
        { lists (8), true },
        { lists (9), false },
        { R"([{"name": ")" + juce::String::repeatedString ("n", 40) + R"(", "ids": []}])", true },
        { R"([{"name": ")" + juce::String::repeatedString ("n", 41) + R"(", "ids": []}])", false },
        { R"([{"name": "   ", "ids": []}])", false },
        { R"([{"name": "Ids", "ids": )" + ids (1100) + "}]", true },
        { R"([{"name": "Ids", "ids": )" + ids (1101) + "}]", false },
        { R"([{"name": "Ids", "ids": [""]}])", false },
        { R"([{"name": "Ids", "ids": [7]}])", false },
        { R"([{"name": "Ids"}])", false },
        { R"({"name": "Ids", "ids": []})", false } };

    for (const auto& [text, valid] : cases)
    {
        writeFile (temp / "Playlists.json", text);
        // A refused file reads as the four default playlists instead.
        const auto read = store.readPlaylists();
        if (valid)
            EXPECT_EQ (juce::JSON::toString (read, true), juce::JSON::toString (parse (text), true)) << text;
        else
            EXPECT_EQ (playlistNames (read), defaultNames) << text;

        (temp / "Playlists.json").deleteFile();
        juce::String error;
        EXPECT_EQ (store.writePlaylists (parse (text), error), valid) << text;
        EXPECT_EQ ((temp / "Playlists.json").existsAsFile(), valid) << text;
        if (! valid)
        {
            EXPECT_EQ (error, juce::String::fromUTF8 ("Use up to 8 playlists with unique names (1\xe2\x80\x93" "40 characters).")) << text;
        }
    }
}

TEST (LibraryStore, WritesMultiLineJsonWithUnixLineEndsAndNoByteOrderMark)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    juce::String error;
    ASSERT_TRUE (store.writeFavorites ({ "a", "b" }, error));

    // Raw bytes are loaded so the first byte can be checked for the 0xef that begins a UTF-8 byte
    // order mark.
    juce::MemoryBlock bytes;
    ASSERT_TRUE ((temp / "Favorites.json").loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_NE ((unsigned char) text[0], 0xef);
    EXPECT_TRUE (text.containsChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_EQ (fenwa::test::fileNames (temp.folder), juce::StringArray ("Favorites.json")); // no temporary file left
}

TEST (LibraryStore, FailedWritesLeaveTheTargetAsItWas)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    const auto target = temp / "Favorites.json";
    writeFile (target, "{\"ids\": [\"old\"]}");
    juce::String error;

    // Too large: refused before anything is touched.
    juce::DynamicObject::Ptr big = new juce::DynamicObject();
    // A single 2,097,152-character string pushes the serialised record past the 2 MB cap, so
    // atomicJson fails at its size check before touching the disk.
    big->setProperty ("pad", juce::String::repeatedString ("x", 2097152));
    EXPECT_FALSE (LibraryStore::atomicJson (target, juce::var (big.get()), error));
    EXPECT_EQ (error, "Library record exceeds 2 MB");

    // The parent folder cannot be created because a file has its name.
    writeFile (temp / "Blocked", "a file, not a folder");
    error.clear();
    // atomicJson creates missing parent folders itself; here Blocked is a plain file, so creating
    // Blocked/Presets fails and the message quotes that folder and the system's reason.
    EXPECT_FALSE (LibraryStore::atomicJson (temp / "Blocked/Presets/x.json", juce::var (1), error));
    EXPECT_EQ (error, "Cannot create library folder " + (temp / "Blocked/Presets").getFullPathName().quoted() + ": file exists");

    // The target cannot be replaced: a folder stands where the file should go.
    (temp / "Playlists.json").createDirectory();
    // A directory at the target path cannot be replaced, and it must still be there afterwards.
    EXPECT_FALSE (store.writePlaylists (juce::var (juce::Array<juce::var>()), error));
    EXPECT_EQ (error, "Cannot replace local library record " + (temp / "Playlists.json").getFullPathName().quoted()
                          + ": a folder of that name is in the way");
    EXPECT_TRUE ((temp / "Playlists.json").isDirectory());

    // A read-only folder: the temporary file cannot be created.
    temp.folder.setReadOnly (true);
    {
        // The process runs as an ordinary user only inside this block; the folder's mode is
        // restored after the block, once the original identity is back and may change it.
        fenwa::test::ScopedUnprivileged unprivileged;
        EXPECT_FALSE (store.writeFavorites ({ "new" }, error));
    }
    temp.folder.setReadOnly (false);
    // The message quotes the target path even though it is the temporary file beside it that could
    // not be opened.
    EXPECT_EQ (error, "Cannot open local library file " + target.getFullPathName().quoted() + ": permission was denied");

    // After four failed writes the original content is intact, and only Blocked and Favorites.json
    // are files; fileNames lists files only, so the Playlists.json directory does not appear.
    EXPECT_EQ (store.readFavorites(), juce::StringArray ("old"));
    EXPECT_EQ (fenwa::test::fileNames (temp.folder), juce::StringArray ("Blocked", "Favorites.json"));
}

TEST (LibraryStore, LeftoversOfInterruptedWritesAreNeverReadAndStaleOnesAreRemoved)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    const auto folder = store.presetFolder();
    const auto id = juce::Uuid().toString();
    writeFile (folder.getChildFile (id + ".json"), fenwa::test::presetText ("Kept", id));

    // What a crash in the middle of a write leaves behind, complete or cut short.
    const auto stale = folder.getChildFile ("." + id + ".json.0123abcd.fenwa-tmp");
    const auto recent = folder.getChildFile ("." + id + ".json.4567cdef.fenwa-tmp");
    const auto staleRoot = temp / ".Favorites.json.89abcdef.fenwa-tmp";
    writeFile (stale, fenwa::test::presetText ("Kept", id));
    writeFile (recent, fenwa::test::presetText ("Kept", id).substring (0, 100));
    writeFile (staleRoot, "{\"ids\": []}");
    // Two hours back makes stale and staleRoot old enough to be removed, while recent keeps the
    // current time, so the age threshold lies somewhere in between.
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    stale.setLastModificationTime (old);
    staleRoot.setLastModificationTime (old);

    EXPECT_TRUE (fenwa::isAtomicWriteLeftover (stale));
    EXPECT_FALSE (fenwa::isAtomicWriteLeftover (folder.getChildFile (id + ".json")));
    // The stale copy repeats the kept preset's id and the recent one is cut short, yet only one
    // record comes back, so leftovers are never taken for presets.
    EXPECT_EQ (store.readPresets().size(), 1u);

    // Removal reaches the root folder as well as the preset folder.
    store.removeStaleTemporaryFiles();
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleRoot.exists());
    EXPECT_TRUE (recent.exists()); // may belong to a write that is still running
    EXPECT_EQ (store.readPresets().size(), 1u);
}

TEST (LibraryStore, RefusesPresetsBeyondWhatAStartUpReads)
{
    TempFolder temp;
    const LibraryStore store { temp.folder };
    const auto folder = store.presetFolder();
    // Files holding only {} take every slot but one, showing that the limit counts files in the
    // folder whatever they contain.
    for (int i = 0; i < LibraryStore::maxUserPresets - 1; ++i)
        writeFile (folder.getChildFile (juce::Uuid().toString() + ".json"), "{}");

    juce::String error;
    auto last = fenwa::test::presetRecord ("Last");
    ASSERT_TRUE (store.writePreset (last, error)) << error;
    // With the folder full, hasRoomForPreset reports no room before any write is tried.
    EXPECT_FALSE (store.hasRoomForPreset (error));
    EXPECT_FALSE (store.writePreset (fenwa::test::presetRecord ("One too many"), error));
    EXPECT_EQ (error, "The library already holds 1024 user presets; no more can be added");
    // last already has a file named by its id, so writing it again replaces that file and needs no
    // new slot.
    EXPECT_TRUE (store.writePreset (last, error)) << "rewriting a stored preset adds nothing";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), LibraryStore::maxUserPresets);
}
