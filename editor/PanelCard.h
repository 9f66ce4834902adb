#pragma once

#include "editor/FenwaLook.h"

namespace fenwa
{
// The paper card of the floating panels: a rounded body in `surface` and a copper outline whose
// stroke lies one unit inside the edge.
inline void paintPanelCard (juce::Graphics& g, juce::Rectangle<int> bounds, float corner, float lineThickness)
{
    const auto area = bounds.toFloat();
    g.setColour (surface);
    g.fillRoundedRectangle (area, corner);
    g.setColour (copper);
    g.drawRoundedRectangle (area.getX() + 1.0f, area.getY() + 1.0f, juce::jmax (0.0f, area.getWidth() - 2.0f),
                            juce::jmax (0.0f, area.getHeight() - 2.0f), corner, lineThickness);
}
} // namespace fenwa
