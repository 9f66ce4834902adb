#pragma once

#include "core/PluginProcessor.h"
#include "editor/FenwaEditor.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace fenwa::test
{
// Runs the message loop (timers, posted messages, asynchronous notifications) for a while.
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds; false if it still does not after the timeout.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        pumpMessages (5);
    }
    return true;
}

// The component with its children, painted into an image of its own size (no display needed).
inline juce::Image paintToImage (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds());
}

// The first component below root (root included) with this name, or null.
inline juce::Component* findNamed (juce::Component& root, const juce::String& name)
{
    if (root.getName() == name)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findNamed (*child, name))
            return found;
    return nullptr;
}

// A processor over a throwaway library folder and an editor open on it, as a host makes them.
class EditorFixture : public ::testing::Test
{
protected:
    ~EditorFixture() override
    {
        editor.reset();
        pumpMessages (0); // deliver what the editor left posted while its processor still exists
    }

    // Closes the editor and opens a new one on the same processor.
    void reopen()
    {
        editor.reset();
        editor = std::make_unique<FenwaEditor> (processor);
    }

    TempFolder library;
    FenwaProcessor processor { library.folder };
    std::unique_ptr<FenwaEditor> editor = std::make_unique<FenwaEditor> (processor);
};
} // namespace fenwa::test
