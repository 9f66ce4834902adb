#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FenwaProcessor;

// The floating tuner card: note, frequency and cents from the pitch tracker, chromatic or one of the
// guitar tunings, the A4 reference and the output mute while tuning. All its settings live in the
// processor, so a new editor's panel comes back as the last one was left.
class TunerPanel : public juce::Component, private juce::Timer
{
public:
    explicit TunerPanel (FenwaProcessor& processor);
    ~TunerPanel() override;

    // Shows or hides the card and switches the tracker's analysis with it; either way the output
    // is unmuted.
    void setOpen (bool open);

    // Refills the string choice for the chosen tuning and refreshes the readout.
    void updateTuning();

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // How long a failure to store the A4 reference stays in the detail line before the readout
    // takes it back.
    static constexpr double referenceErrorHoldMs = 3000.0;

private:
    void timerCallback() override;
    void referenceChanged();

    FenwaProcessor& processor;

public:
    juce::Label noteLabel;
    juce::Label detailLabel;
    juce::ComboBox tuningBox;
    juce::ComboBox stringBox;
    juce::Slider referenceSlider;
    juce::ToggleButton muteButton { "Mute" };
    juce::TextButton closeButton { "Close" };

private:
    // Until then (millisecond counter) the detail line keeps the reference's storage error.
    double referenceErrorUntilMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerPanel)
};
