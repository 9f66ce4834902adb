#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace fenwa
{
// The smallest window the editor allows; every size it asks for is 16:9.
constexpr int minimumWindowWidth = 1120;
constexpr int minimumWindowHeight = 630;

// The editor size to set when wanted (16:9) is asked for and room is what the display's user area
// leaves for the editor once its window's frame is taken off: wanted when it fits, else the largest
// 16:9 size that does (a multiple of 16 wide, so the height is whole), never below the minimum.
inline juce::Point<int> fitWindowSize (juce::Point<int> wanted, juce::Point<int> room)
{
    if (wanted.x <= room.x && wanted.y <= room.y)
        return wanted;

    const int width = std::max (std::min ({ wanted.x, room.x, room.y * 16 / 9 }) / 16 * 16, minimumWindowWidth);
    return { width, width * 9 / 16 };
}
} // namespace fenwa
