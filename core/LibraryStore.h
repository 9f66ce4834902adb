#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace fenwa
{
// The user's library on disk: one JSON file per user preset in "Presets", and "Favorites.json",
// "Preferences.json" and "Playlists.json" beside it. Reads are size-capped and validated and fall
// back quietly; every write goes through atomicJson.
class LibraryStore
{
public:
    // At most this many user presets are read at start-up; saves and imports beyond it are refused
    // so that no preset silently disappears at the next start.
    static constexpr int maxUserPresets = 1024;
    // Largest library file written or read.
    static constexpr juce::int64 maxFileBytes = 2097152;
    static constexpr int maxPlaylists = 8;
    static constexpr int maxPlaylistEntries = 1100;
    static constexpr int maxIdLength = 64;
    static constexpr int defaultTunerReference = 440;

    // An empty File selects "QORV/Fenwa" in the user's application-data folder.
    explicit LibraryStore (juce::File rootFolder);

    // Preset files that readPresets passed over: damaged, empty, oversized or not a JSON object
    // (invalid), not readable by this process (unreadable), or beyond the maxUserPresets records
    // that a start-up reads (overLimit). unreadableFolder is the "Presets" folder when it exists
    // but cannot be listed, which hides every preset in it.
    struct SkippedPresetFiles
    {
        int invalid = 0, unreadable = 0, overLimit = 0;
        juce::File unreadableFolder;
    };

    std::vector<juce::var> readPresets (SkippedPresetFiles* skipped = nullptr) const;
    // fromFile, where given, tells whether the file was there and could be taken, or the reader
    // fell back to its default.
    juce::StringArray readFavorites (bool* fromFile = nullptr) const;
    int readTunerReference() const;
    juce::var readPlaylists (bool* fromFile = nullptr) const;

    // Writers return false with a sentence for the user in error. A writer that goes over a file
    // its reader could not take keeps that file first (Favorites.json.unreadable, for instance)
    // and, on success, says so in error; otherwise a successful write leaves error alone.
    bool writePreset (const juce::var& record, juce::String& error) const;
    bool writeFavorites (const juce::StringArray& ids, juce::String& error) const;
    bool writeTunerReference (int hz, juce::String& error) const;
    bool writePlaylists (const juce::var& playlists, juce::String& error) const;

    // False, with a sentence for the user, when the "Presets" folder already holds as many preset
    // files as a start-up reads.
    bool hasRoomForPreset (juce::String& error) const;

    // Holds an advisory lock on the library folder while it lives, so that instances that share
    // the folder (two plug-ins, the standalone started twice) take turns at reading a file and
    // writing it changed. Where the lock cannot be had the change goes ahead unlocked; its write
    // reports any real failure.
    class FolderLock
    {
    public:
        explicit FolderLock (const LibraryStore& store);
        ~FolderLock();

    private:
        int descriptor = -1;
        JUCE_DECLARE_NON_COPYABLE (FolderLock)
    };

    // Removes what interrupted writes left behind in the library folders.
    void removeStaleTemporaryFiles() const;

    static bool atomicJson (const juce::File& file, const juce::var& value, juce::String& error);

    juce::File presetFolder() const   { return root.getChildFile ("Presets"); }
    juce::File presetFile (const juce::String& id) const;

    const juce::File root;
};
} // namespace fenwa
