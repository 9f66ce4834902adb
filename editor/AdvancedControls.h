#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FenwaProcessor;

// The floating, scrolling card with every host parameter whose id starts with one of the prefixes.
std::unique_ptr<juce::Component> makeAdvancedControls (FenwaProcessor& processor, const juce::StringArray& prefixes);
