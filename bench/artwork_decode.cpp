// Decoding every embedded artwork picture, as a cold artwork cache does when the editor opens.
#include "BinaryData.h"

#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
// Each iteration decodes every resource whose original filename ends in .png. The counter keeps
// only the last pass's count, because it is reset at the start of every pass.
void decodeAllArtwork (benchmark::State& state)
{
    int pictures = 0;
    for (auto _ : state)
    {
        pictures = 0;
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            // The index i points into namedResourceList and originalFilenames alike. Other
            // resources are skipped untimed beyond this name check.
            if (! juce::String (BinaryData::originalFilenames[i]).endsWith (".png"))
                continue;
            int size = 0;
            const char* bytes = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            auto image = juce::ImageFileFormat::loadFrom (bytes, (size_t) size);
            benchmark::DoNotOptimize (image.getPixelData());
            // A picture that fails to decode yields an invalid image, which is not counted.
            pictures += image.isValid() ? 1 : 0;
        }
    }
    state.counters["pictures"] = pictures;
}
} // namespace

BENCHMARK (decodeAllArtwork)->Unit (benchmark::kMillisecond);
