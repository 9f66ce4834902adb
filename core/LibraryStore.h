#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace fenwa
{
// The user's library folder. (Placeholder: reads nothing and writes nothing yet.)
class LibraryStore
{
public:
    explicit LibraryStore (juce::File root);

    std::vector<juce::var> readPresets() const;
    juce::StringArray readFavorites() const;
    int readTunerReference() const;
    juce::var readPlaylists() const;

    juce::File root;
};
} // namespace fenwa
