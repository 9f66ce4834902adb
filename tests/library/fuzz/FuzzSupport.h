#pragma once

#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace fenwa::fuzz
{
// Runs the work on a thread with a small stack, as some hosts give their threads: a parser that
// recursed once per level of an input only a few kilobytes long would then overflow and crash,
// instead of slipping through on the main thread's 8 MB.
inline void onSmallStack (const std::function<void()>& work)
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, 512 * 1024);
    pthread_t thread;
    auto body = [] (void* argument) -> void*
    {
        (*static_cast<const std::function<void()>*> (argument))();
        return nullptr;
    };
    if (pthread_create (&thread, &attributes, body, const_cast<std::function<void()>*> (&work)) == 0)
        pthread_join (thread, nullptr);
    pthread_attr_destroy (&attributes);
}

// One processor for the whole run, on a library folder of its own. Neither it nor JUCE is shut
// down: the fuzzer leaves through exit(), after JUCE's own static objects may already be gone.
inline FenwaProcessor& processor()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new FenwaProcessor (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                    .getChildFile ("fenwa-fuzz-" + juce::Uuid().toString()));
    juce::ignoreUnused (juce);
    return *instance;
}
} // namespace fenwa::fuzz
