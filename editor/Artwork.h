#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>

namespace fenwa
{
constexpr int artworkSlots = 14;
using ArtworkSet = std::array<juce::Image, artworkSlots>;

// The decoded artwork, shared by every open editor and decoded again only after the last holder
// lets go. Never null; empty slots hold null images.
std::shared_ptr<const ArtworkSet> requestArtwork();
} // namespace fenwa
