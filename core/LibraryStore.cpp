#include "core/LibraryStore.h"

namespace fenwa
{
LibraryStore::LibraryStore (juce::File folder) : root (std::move (folder)) {}
std::vector<juce::var> LibraryStore::readPresets() const { return {}; }
juce::StringArray LibraryStore::readFavorites() const { return {}; }
int LibraryStore::readTunerReference() const { return 440; }
juce::var LibraryStore::readPlaylists() const { return juce::var (juce::Array<juce::var>()); }
} // namespace fenwa
