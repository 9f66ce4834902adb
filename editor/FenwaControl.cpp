#include "editor/FenwaControl.h"

#include "core/PluginProcessor.h"

FenwaControl::FenwaControl (FenwaProcessor& p, int index, bool isCompact)
    : processor (&p), parameterIndex (index), compact (isCompact)
{
}

FenwaControl::~FenwaControl()
{
    switchAttachment.reset();
    choiceAttachment.reset();
    sliderAttachment.reset();
    while (! segments.empty())
        segments.pop_back();
}

void FenwaControl::setKnobStyle (float diameter, bool coolAccent)
{
    slider.getProperties().set ("diameter", diameter);
    slider.getProperties().set ("coolAccent", coolAccent);
}

void FenwaControl::paint (juce::Graphics&) {}
void FenwaControl::resized() {}
void FenwaControl::timerCallback() {}
