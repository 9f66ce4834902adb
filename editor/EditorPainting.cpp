#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"

void FenwaEditor::paint (juce::Graphics& g)
{
    g.fillAll (fenwa::canvasColour);
}
