#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace fenwa
{
// The editor palette. Constant for the life of the program.
inline const juce::Colour canvasColour { 0xFFF3EDE3 };
inline const juce::Colour surface { 0xFFFBF6EE };
inline const juce::Colour ink { 0xFF211B16 };
inline const juce::Colour muted { 0xFF5D554C };
inline const juce::Colour copper { 0xFF8F431F };
inline const juce::Colour border { 0xFFC4B7A7 };

// The interface font ("Segoe UI", plain) at 1.15 times the given size.
juce::Font font (float size);
} // namespace fenwa

// The editor's look: palette colours for every widget, and the drawing of buttons, switches, menus,
// combo boxes, knobs and sliders by the component properties the editor sets on them.
class FenwaLook : public juce::LookAndFeel_V4
{
public:
    FenwaLook();
    ~FenwaLook() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (FenwaLook)
};
