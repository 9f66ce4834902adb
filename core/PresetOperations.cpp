#include "core/PluginProcessor.h"

// Placeholders until the preset operations are built.
bool FenwaProcessor::importPresetData (const juce::var&, bool, bool) { return false; }
bool FenwaProcessor::loadPreset (int) { return false; }
bool FenwaProcessor::savePreset (const juce::File&) { return false; }
bool FenwaProcessor::importPreset (const juce::File&, bool) { return false; }
bool FenwaProcessor::toggleFavorite (const juce::String&) { return false; }
bool FenwaProcessor::setTunerReference (int) { return false; }
bool FenwaProcessor::createPlaylist (const juce::String&) { return false; }
bool FenwaProcessor::togglePlaylistPreset (int, const juce::String&) { return false; }
