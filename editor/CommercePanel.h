#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace fenwa::commerce
{
class Commerce;

// The updates card over the processor's update service: its status line and the check, download,
// install and close buttons, enabled by the service's state.
class CommercePanel : public juce::Component, private juce::Timer
{
public:
    explicit CommercePanel (Commerce& commerce);
    ~CommercePanel() override;

private:
    void timerCallback() override;

    Commerce& commerce;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommercePanel)
};
} // namespace fenwa::commerce
