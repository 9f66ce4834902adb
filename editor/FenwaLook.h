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

// The caption font of text buttons: "Segoe UI" Semibold at height 18.
juce::Font textButtonFont();

// The embedded face that stands in for "Segoe UI" (any style), "Georgia" or JUCE's default
// sans-serif; null for other families. Every face draws every character of the interface.
juce::Typeface::Ptr interfaceTypeface (const juce::Font&);

// Makes the embedded faces reach every component and popup menu of the process (JUCE resolves
// typefaces through its default look only). Called by `font` and by FenwaLook; harmless to repeat.
void useInterfaceFonts();
} // namespace fenwa

// The editor's look: palette colours for every widget, and the drawing of buttons, switches, menus,
// combo boxes, knobs and sliders by the component properties the editor sets on them.
class FenwaLook : public juce::LookAndFeel_V4
{
public:
    FenwaLook();
    ~FenwaLook() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // The footswitch's disc and lamp-ring sizes; the ring is drawn whole inside the toggle's bounds.
    static constexpr float footswitchDisc = 42.0f;
    static constexpr float footswitchRing = 48.0f;

private:
    JUCE_DECLARE_NON_COPYABLE (FenwaLook)
};

namespace fenwa
{
// The look of message boxes. They are windows of their own, without the editor as a parent; the
// default look that useInterfaceFonts installs hands them this one when it makes them.
FenwaLook& alertLook();
} // namespace fenwa
