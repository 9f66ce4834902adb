#pragma once

#include "editor/FenwaLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace fenwa::test
{
// Opaque pixels in the area that stand out clearly from the panels' paper colour: text, strokes
// and widget bodies.
inline int markedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() > 200 && std::abs (c.getBrightness() - fenwa::surface.getBrightness()) > 0.3f)
                ++count;
        }
    return count;
}

// With FENWA_PANEL_PICTURES naming a folder, the image goes there under the file name, to be looked at.
inline void savePanelPicture (const juce::Image& image, const juce::String& fileName)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("FENWA_PANEL_PICTURES", {});
    if (folder.isEmpty())
        return;
    const auto file = juce::File (folder).getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace fenwa::test
