// Processor construction with a full library folder: 1024 user presets, the most a start-up reads,
// each validated and appended, beside the same construction on an empty folder.
#include "core/PluginProcessor.h"
#include "tests/library/LibraryFixtures.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
void constructProcessor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const fenwa::test::TempFolder temp;
    const auto presets = temp / "Presets";
    for (int i = 0; i < (int) state.range (0); ++i)
    {
        const auto id = juce::Uuid().toString();
        fenwa::test::writeFile (presets.getChildFile (id + ".json"), fenwa::test::presetText ("Bench " + juce::String (i), id));
    }

    for (auto _ : state)
    {
        FenwaProcessor processor (temp.folder);
        benchmark::DoNotOptimize (processor.presets.size());
    }
    state.counters["userPresets"] = (double) state.range (0);
}
} // namespace

BENCHMARK (constructProcessor)->Arg (0)->Arg (1024)->Unit (benchmark::kMillisecond);
