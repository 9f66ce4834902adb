#include "editor/FenwaLook.h"

juce::Font fenwa::font (float size)
{
    return juce::Font ("Segoe UI", size * 1.15f, juce::Font::plain);
}

FenwaLook::FenwaLook() = default;
FenwaLook::~FenwaLook() = default;

juce::Typeface::Ptr FenwaLook::getTypefaceForFont (const juce::Font& f)
{
    return juce::LookAndFeel_V4::getTypefaceForFont (f);
}
