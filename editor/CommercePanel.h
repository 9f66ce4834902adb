#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace fenwa::commerce
{
class Commerce;

// The updates card over the processor's update service: its status line and the check, download,
// install and close buttons, enabled by the service's state. It only polls the service and calls
// its operations, so it may be destroyed while a check or download runs; the service goes on.
//
// It never takes the keyboard focus: the editor may show it by itself while the user is typing
// elsewhere (present() brings it up without a grab).
class CommercePanel : public juce::Component, private juce::Timer
{
public:
    explicit CommercePanel (Commerce& commerce);
    ~CommercePanel() override;

    // Shows the card above its siblings, leaving the keyboard focus where it is.
    void present();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    Commerce& commerce;

public:
    juce::Label updateLabel;
    juce::TextButton checkButton { "Check updates" };
    juce::TextButton downloadButton { "Download update" };
    juce::TextButton installButton { "Install update" };
    juce::TextButton closeButton { "Close" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommercePanel)
};
} // namespace fenwa::commerce
