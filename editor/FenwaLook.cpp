#include "editor/FenwaLook.h"

using namespace fenwa;

FenwaLook::FenwaLook()
{
    useInterfaceFonts();
}

FenwaLook::~FenwaLook() = default;

juce::Typeface::Ptr FenwaLook::getTypefaceForFont (const juce::Font& f)
{
    if (auto face = interfaceTypeface (f))
        return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (f);
}
