#pragma once

#include "core/PluginProcessor.h"

#include <mutex>
#include <utility>

namespace fenwa
{
// Copies of the processor's texts that libraryMutex guards, each taken under the mutex.
inline juce::String presetNameOf (FenwaProcessor& processor)
{
    const std::lock_guard<std::mutex> lock (processor.libraryMutex);
    return processor.presetName;
}

inline juce::String lastErrorOf (FenwaProcessor& processor)
{
    const std::lock_guard<std::mutex> lock (processor.libraryMutex);
    return processor.lastError;
}

// The start-up notice for the one editor that shows it; empty for every later caller.
inline juce::String takeStartUpNotice (FenwaProcessor& processor)
{
    const std::lock_guard<std::mutex> lock (processor.libraryMutex);
    return std::exchange (processor.startUpNotice, {});
}
} // namespace fenwa
