#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"
#include "editor/FenwaControl.h"

void FenwaEditor::build()
{
    while (! widgets.empty())
        widgets.pop_back();
    resized();
}

void FenwaEditor::addButton (juce::String, juce::Rectangle<int>, std::function<void()>, bool) {}
void FenwaEditor::addLabel (juce::String, juce::Rectangle<int>, float) {}
void FenwaEditor::addControl (const char*, juce::Rectangle<int>, bool) {}
