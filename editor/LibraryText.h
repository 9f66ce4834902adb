#pragma once

#include "core/PluginProcessor.h"

#include <mutex>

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
} // namespace fenwa
