#include "editor/AdvancedControls.h"

#include "core/PluginProcessor.h"

std::unique_ptr<juce::Component> makeAdvancedControls (FenwaProcessor&, const juce::StringArray&)
{
    auto panel = std::make_unique<juce::Component>();
    panel->setName ("Advanced controls panel");
    return panel;
}
