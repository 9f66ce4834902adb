#include "core/PluginProcessor.h"

// Placeholders until the project state block is built.
void FenwaProcessor::getStateInformation (juce::MemoryBlock& destData) { destData.reset(); }
void FenwaProcessor::setStateInformation (const void*, int) {}
