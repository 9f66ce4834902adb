#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class FenwaProcessor;

// One registry parameter shown and changed as a knob, switch, choice box, pair of segment buttons or
// tempo field; bound to the host parameter through an attachment, or read back at 10 Hz for the
// values that live outside the host's parameter set.
class FenwaControl : public juce::Component, private juce::Timer
{
public:
    FenwaControl (FenwaProcessor& processor, int parameterIndex, bool compact);
    ~FenwaControl() override;

    void setKnobStyle (float diameter, bool coolAccent);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    FenwaProcessor* processor;
    int parameterIndex;
    bool compact;
    // A drag, a double click or a typed value is under way on the tempo field.
    bool tempoGesture = false;
    juce::Label nameLabel;
    juce::Slider slider;
    juce::ComboBox choiceBox;
    juce::ToggleButton switchButton;
    std::vector<std::unique_ptr<juce::TextButton>> segments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> choiceAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> switchAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FenwaControl)
};
