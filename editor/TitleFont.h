#pragma once

#include <juce_graphics/juce_graphics.h>

namespace fenwa
{
// The headline face of the pages and panels, the serif counterpart of font(); not scaled.
inline juce::Font titleFont (float size)
{
    return juce::Font ("Georgia", size, juce::Font::plain);
}
} // namespace fenwa
