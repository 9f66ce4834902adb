#pragma once

#include "core/PluginProcessor.h"
#include "editor/FenwaControl.h"
#include "editor/FenwaEditor.h"
#include "tests/TestSupport.h"

#include <memory>

namespace fenwa::test
{
// A processor over a throwaway library with its editor open, and the few ways the page tests
// reach into it: clicking like a user (the click lands on the next message), finding widgets,
// painting the window into an image.
struct PageRig
{
    TempFolder library;
    FenwaProcessor processor { library.folder };
    std::unique_ptr<FenwaEditor> editor = std::make_unique<FenwaEditor> (processor);

    ~PageRig()
    {
        editor.reset();
        settle();
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    void show (int page)
    {
        editor->show (page);
        settle();
    }

    template <typename Kind = juce::Component>
    Kind* widget (const juce::String& name) const
    {
        for (auto& w : editor->widgets)
            if (auto* k = dynamic_cast<Kind*> (w.get()))
                if (k->getName() == name)
                    return k;
        return nullptr;
    }

    juce::TextButton* button (const juce::String& name) const { return widget<juce::TextButton> (name); }

    // A user's click: delivered as a message, so a handler that destroys its own button shows up.
    bool click (const juce::String& name)
    {
        auto* b = button (name);
        if (b == nullptr)
            return false;
        b->triggerClick();
        settle();
        settle();
        return true;
    }

    juce::Image paint (int width, int height)
    {
        editor->loadArtworkNow();
        editor->setSize (width, height);
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }
};
} // namespace fenwa::test
