// Two instances on one library folder (two plug-ins, or the standalone started twice): a change
// that one makes survives the changes the other makes later.
#include "core/PluginProcessor.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace
{
juce::String playlistIds (const juce::var& playlists, const juce::String& name)
{
    juce::StringArray ids;
    if (const auto* lists = playlists.getArray())
        for (const auto& list : *lists)
            if (list["name"] == name)
                for (const auto& id : *list["ids"].getArray())
                    ids.add (id.toString());
    return ids.joinIntoString (",");
}

juce::String playlistNames (const juce::var& playlists)
{
    juce::StringArray names;
    for (const auto& list : *playlists.getArray())
        names.add (list["name"].toString());
    return names.joinIntoString (",");
}
} // namespace

TEST (SharedLibrary, ChangesOfTwoInstancesOnOneFolderAreAllKept)
{
    fenwa::test::TempFolder temp;
    const auto root = temp / "Library";
    const auto first = std::make_unique<FenwaProcessor> (root);
    const auto second = std::make_unique<FenwaProcessor> (root);
    const auto id = [&] (int k) { return first->presets[k]["id"].toString(); };

    // Both started before either changed anything; they take turns, as a user in two windows would.
    const std::pair<FenwaProcessor*, std::function<bool (FenwaProcessor&)>> steps[] = {
        { first.get(), [&] (FenwaProcessor& p) { return p.toggleFavorite (id (0)); } },
        { second.get(), [&] (FenwaProcessor& p) { return p.toggleFavorite (id (1)); } },
        { first.get(), [&] (FenwaProcessor& p) { return p.createPlaylist ("From First"); } },
        { second.get(), [&] (FenwaProcessor& p) { return p.createPlaylist ("From Second"); } },
        { first.get(), [&] (FenwaProcessor& p) { return p.togglePlaylistPreset (0, id (2)); } },  // adds to "Live Set"
        { second.get(), [&] (FenwaProcessor& p) { return p.togglePlaylistPreset (0, id (3)); } }, // adds to "Live Set"
        { second.get(), [&] (FenwaProcessor& p) { return p.togglePlaylistPreset (4, id (4)); } }, // adds to "From First"
        { first.get(), [&] (FenwaProcessor& p) { return p.togglePlaylistPreset (0, id (2)); } },  // removes its own again
    };
    for (size_t i = 0; i < std::size (steps); ++i)
        ASSERT_TRUE (steps[i].second (*steps[i].first)) << "step " << i << ": " << steps[i].first->lastError;

    const FenwaProcessor third (root);
    EXPECT_EQ (third.favorites.joinIntoString (","), id (0) + "," + id (1));
    EXPECT_EQ (playlistNames (third.playlists), "Live Set,Recording,Ambient Ideas,Underground Tones,From First,From Second");
    EXPECT_EQ (playlistIds (third.playlists, "Live Set"), id (3));
    EXPECT_EQ (playlistIds (third.playlists, "From First"), id (4));

    // Each instance's copy follows the file it wrote last.
    EXPECT_EQ (second->favorites.joinIntoString (","), third.favorites.joinIntoString (","));
    EXPECT_EQ (juce::JSON::toString (first->playlists), juce::JSON::toString (third.playlists));
}

TEST (SharedLibrary, InstancesChangingAtTheSameTimeLoseNothing)
{
    fenwa::test::TempFolder temp;
    const auto root = temp / "Library";
    FenwaProcessor first (root), second (root);
    constexpr int perInstance = 40;

    const auto addFavourites = [] (FenwaProcessor& processor, const juce::String& prefix)
    {
        for (int i = 0; i < perInstance; ++i)
            EXPECT_TRUE (processor.toggleFavorite (prefix + juce::String (i))) << processor.lastError;
    };
    std::thread a (addFavourites, std::ref (first), "a");
    std::thread b (addFavourites, std::ref (second), "b");
    a.join();
    b.join();

    EXPECT_EQ (FenwaProcessor (root).favorites.size(), 2 * perInstance);
}

// A change is made to the file as it is, but a file that cannot be read holds nothing to build on:
// the change then goes onto what this instance shows, so a damaged file does not take the
// favourites and playlists with it.
TEST (SharedLibrary, AChangeOverADamagedFileKeepsWhatTheInstanceShows)
{
    fenwa::test::TempFolder temp;
    const auto root = temp / "Library";
    const auto id = [] (const FenwaProcessor& p, int k) { return p.presets[k]["id"].toString(); };
    {
        FenwaProcessor before (root);
        ASSERT_TRUE (before.toggleFavorite (id (before, 0)));
        ASSERT_TRUE (before.createPlaylist ("Gig"));
        ASSERT_TRUE (before.togglePlaylistPreset (4, id (before, 0)));
    }

    const std::pair<const char*, std::function<bool (FenwaProcessor&)>> changes[] = {
        { "Favorites.json", [&] (FenwaProcessor& p) { return p.toggleFavorite (id (p, 1)); } },
        { "Playlists.json", [&] (FenwaProcessor& p) { return p.createPlaylist ("Riffs"); } },
        { "Playlists.json", [&] (FenwaProcessor& p) { return p.togglePlaylistPreset (4, id (p, 1)); } },
    };
    for (const auto& [damaged, change] : changes)
    {
        SCOPED_TRACE (damaged);
        FenwaProcessor processor (root);
        fenwa::test::writeFile (root.getChildFile (damaged), "{\"cut");
        ASSERT_TRUE (change (processor)) << processor.lastError;
        EXPECT_TRUE (processor.lastError.contains ("could not be read")) << processor.lastError;
    }

    const FenwaProcessor after (root);
    EXPECT_EQ (after.favorites.joinIntoString (","), id (after, 0) + "," + id (after, 1));
    EXPECT_EQ (playlistNames (after.playlists), "Live Set,Recording,Ambient Ideas,Underground Tones,Gig,Riffs");
    EXPECT_EQ (playlistIds (after.playlists, "Gig"), id (after, 0) + "," + id (after, 1));
}
