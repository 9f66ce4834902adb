#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FenwaProcessor;

// The floating tuner card: note, frequency and cents from the pitch tracker, chromatic or one of the
// guitar tunings, the A4 reference and the output mute while tuning.
class TunerPanel : public juce::Component, private juce::Timer
{
public:
    explicit TunerPanel (FenwaProcessor& processor);
    ~TunerPanel() override;

    void setOpen (bool open);

private:
    void timerCallback() override;

    FenwaProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerPanel)
};
