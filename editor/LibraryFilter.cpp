/*
 * Narrows the library's preset records for the browser and checks search results against the
 * current library. LibraryIndex::of folds each record's name, description, bank and tags into one
 * search text, once per preset array. filterPresets runs every record through the view, category,
 * favourite and query tests and sorts the survivors by name. stillMatches compares a record's id
 * and revision with the ones a search item was scored on.
 */
#include "editor/LibraryFilter.h"

#include <algorithm>

namespace fenwa
{
namespace
{
const juce::Identifier idKey { "id" }, nameKey { "name" }, descriptionKey { "description" }, bankKey { "bank" },
    tagsKey { "tags" }, categoryKey { "category" }, sourceKey { "source" }, artistKey { "artistCollection" },
    revisionKey { "presetRevision" }, playlistIdsKey { "ids" };

// Records and the query both pass through ToneSearch::normalize, so they are compared in the same
// form.
std::string folded (const juce::String& text) { return ToneSearch::normalize (text).toStdString(); }

// The tags as juce::JSON lays them out (each quoted on a line of its own, "[]" for none) but with
// their own letters: JSON text writes every non-ASCII character as a \uXXXX escape, which nothing
// a user types would match.
juce::String tagText (const juce::var& tags)
{
    // Non-arrays and empty arrays keep juce::JSON's own text. Tags Crunch and Lead give "[", two
    // quoted lines joined by a comma, then "]", with each line ended by juce::newLine.
    const auto* list = tags.getArray();
    if (list == nullptr || list->isEmpty())
        return juce::JSON::toString (tags, false, 15);

    const juce::String lineEnd (juce::newLine);
    juce::StringArray lines;
    for (const auto& tag : *list)
        lines.add ("  \"" + tag.toString() + "\"");
    return "[" + lineEnd + lines.joinIntoString ("," + lineEnd) + lineEnd + "]";
}

// An index past the end, or a playlist without an ids array, holds nothing, so that playlist view
// lists no presets.
bool playlistHolds (const juce::var& playlists, int playlist, const juce::var& id)
{
    const auto* lists = playlists.getArray();
    if (lists == nullptr || playlist < 0 || playlist >= lists->size())
        return false; // var's operator[] does not check the index
    const auto* ids = lists->getReference (playlist)[playlistIdsKey].getArray();
    return ids != nullptr && ids->contains (id);
}
} // namespace

const std::vector<LibraryIndex::Entry>& LibraryIndex::of (const juce::var& presets)
{
    // The cached entries are reused only while the very same array is held and the cache has
    // entries.
    if (source.getArray() == presets.getArray() && source.isArray() == presets.isArray() && ! entries.empty())
        return entries;

    source = presets;
    entries.clear();
    if (const auto* records = presets.getArray())
    {
        entries.reserve ((size_t) records->size());
        // Entries follow record order, so entries[i] belongs to record i; filterPresets indexes
        // them that way.
        for (const auto& p : *records)
            entries.push_back ({ folded (p[nameKey].toString() + " " + p[descriptionKey].toString() + " "
                                         + p[bankKey].toString() + " " + tagText (p[tagsKey])),
                                 p[nameKey].toString().toStdString() });
    }
    return entries;
}

std::vector<int> filterPresets (const juce::var& presets, const LibraryFilter& filter, LibraryIndex& index)
{
    std::vector<int> rows;
    const auto* records = presets.getArray();
    if (records == nullptr)
        return rows;

    const auto& entries = index.of (presets);
    // The query is folded but not trimmed, so "amp " only matches where a blank follows amp in the
    // haystack.
    const auto query = folded (filter.query);
    const auto& view = filter.view;
    const bool playlistView = view.startsWith ("playlist:");
    // "playlist:3" gives 3. Other views give 0, which is then unused.
    const int playlist = view.fromFirstOccurrenceOf (":", false, false).getIntValue();

    std::vector<juce::String> favorites (filter.favorites.begin(), filter.favorites.end());
    std::sort (favorites.begin(), favorites.end());

    for (int i = 0; i < records->size(); ++i)
    {
        const auto& p = records->getReference (i);
        if (playlistView && ! playlistHolds (filter.playlists, playlist, p[idKey]))
            continue;
        if (filter.category != "All" && p[categoryKey].toString() != filter.category)
            continue;
        const bool artist = (bool) p[artistKey];
        if (view == "Artist Presets" && ! artist)
            continue;
        if (view == "My Presets" && (p[sourceKey].toString() != "User" || artist))
            continue;
        if (view == "Recently Used" && i != filter.currentIndex)
            continue;
        if (view == "Favorites" && ! std::binary_search (favorites.begin(), favorites.end(), p[idKey].toString()))
            continue;
        if (! query.empty() && entries[(size_t) i].haystack.find (query) == std::string::npos)
            continue;
        rows.push_back (i);
    }

    // Names compare as UTF-8 bytes, so case counts: "Zed" sorts before "amp".
    std::sort (rows.begin(), rows.end(), [&entries] (int a, int b) { return entries[(size_t) a].name < entries[(size_t) b].name; });
    return rows;
}

int presetRevision (const juce::var& record)
{
    const auto& revision = record[revisionKey];
    return revision.isVoid() ? 1 : (int) revision;
}

bool stillMatches (const juce::var& presets, const SearchItem& item)
{
    const auto* records = presets.getArray();
    // An index beyond the array means the library has shrunk, so the item no longer matches.
    if (records == nullptr || item.index < 0 || item.index >= records->size())
        return false;
    const auto& p = records->getReference (item.index);
    return p[idKey].toString() == item.id && presetRevision (p) == item.revision;
}
} // namespace fenwa
