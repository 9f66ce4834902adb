// fenwa-screenshots FOLDER: renders every page of the editor into PNG files in FOLDER.
//
// The export loads a preset and changes parameters and the Tone Prompt text on the processor it
// runs on, so it runs on a processor of its own over a throwaway library folder; the user's
// library and settings are never read or written. Painting happens into images, so no display is
// needed (under `xvfb-run -a` it runs the same).
#include "core/PluginProcessor.h"
#include "editor/FenwaEditor.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
struct ThrowawayFolder
{
    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("fenwa-screenshots-" + juce::Uuid().toString()) };
    ThrowawayFolder() { folder.createDirectory(); }
    ~ThrowawayFolder() { folder.deleteRecursively(); }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fenwa-screenshots FOLDER\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! target.createDirectory())
    {
        std::cerr << "fenwa-screenshots: cannot create " << target.getFullPathName() << "\n";
        return 1;
    }

    const ThrowawayFolder library;
    {
        FenwaProcessor processor (library.folder);
        // Prepared as an audio device would, so the Settings page shows a real rate and latency.
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        {
            FenwaEditor editor (processor);
            editor.exportScreenshots (target);
        }
        processor.releaseResources();
    }

    const auto pictures = target.findChildFiles (juce::File::findFiles, false, "*.png");
    std::cout << "fenwa-screenshots: " << pictures.size() << " pictures in " << target.getFullPathName() << "\n";
    return pictures.isEmpty() ? 1 : 0;
}
