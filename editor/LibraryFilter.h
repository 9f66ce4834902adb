#pragma once

#include "search/ToneSearch.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace fenwa
{
// What the library browser narrows the presets by.
struct LibraryFilter
{
    // "Presets", "Sound Banks", "Favorites", "My Presets", "Artist Presets", "Recently Used" or
    // "playlist:" followed by a playlist index.
    juce::String view { "Presets" };
    juce::String category { "All" };
    juce::String query; // as typed: folded here, blanks at either end kept
    juce::StringArray favorites;
    juce::var playlists;
    int currentIndex = -1; // the one preset "Recently Used" holds
};

// The folded text each record is searched by and its name, made once per preset array. The
// processor replaces its array as a whole and never edits it, so holding the array tells when
// the texts are out of date (and keeps its address from being reused meanwhile).
class LibraryIndex
{
public:
    struct Entry
    {
        std::string haystack; // folded name, description, bank and tags (laid out as JSON), blank-separated
        std::string name;     // UTF-8: byte order is code-point order
    };

    const std::vector<Entry>& of (const juce::var& presets);

private:
    juce::var source;
    std::vector<Entry> entries;
};

// Indices into presets of the records that pass every test of filter, sorted by name.
std::vector<int> filterPresets (const juce::var& presets, const LibraryFilter& filter, LibraryIndex& index);

// A record's "presetRevision"; a record without one is at its first revision, as the search ranks it.
int presetRevision (const juce::var& record);

// True while the library still holds, at the item's index, the preset the item was scored on
// (same id, same revision).
bool stillMatches (const juce::var& presets, const SearchItem& item);
} // namespace fenwa
