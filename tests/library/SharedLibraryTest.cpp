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
