// The library at its limits: processor construction with a full folder (1024 user presets, the
// most a start-up reads) and with a full favourites file (258,738 ids in 2 MB), beside the same
// construction on an empty folder (goals: 150 ms and 1 s), and one savePreset in a library of
// large records with the peak memory it adds.
#include "core/PluginProcessor.h"
#include "tests/library/LibraryFixtures.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <fstream>
#include <string>

namespace
{
void writeUserPresets (const juce::File& root, int count, int padBytes = 0)
{
    const auto presets = root.getChildFile ("Presets");
    const auto pad = juce::String::repeatedString ("n", padBytes);
    for (int i = 0; i < count; ++i)
    {
        const auto id = juce::Uuid().toString();
        auto text = fenwa::test::presetText ("Bench " + juce::String (i), id);
        if (padBytes > 0) // a key that no reader looks at, as large as a library file may be
            text = text.replace ("\"version\": \"2.0.0-design\"", "\"version\": \"2.0.0-design\", \"notes\": \"" + pad + "\"");
        fenwa::test::writeFile (presets.getChildFile (id + ".json"), text);
    }
}

void constructProcessor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const fenwa::test::TempFolder temp;
    writeUserPresets (temp.folder, (int) state.range (0));

    for (auto _ : state)
    {
        FenwaProcessor processor (temp.folder);
        benchmark::DoNotOptimize (processor.presets.size());
    }
    state.counters["userPresets"] = (double) state.range (0);
}

void constructProcessorWithFavourites (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const fenwa::test::TempFolder temp;
    const auto file = temp / "Favorites.json";
    fenwa::test::writeFile (file, fenwa::test::compactFavourites (fenwa::test::shortIds ((int) state.range (0))));

    for (auto _ : state)
    {
        FenwaProcessor processor (temp.folder);
        if (processor.favorites.size() != (int) state.range (0))
            state.SkipWithError ("favourites were not all read");
    }
    state.counters["favourites"] = (double) state.range (0);
    state.counters["fileBytes"] = (double) file.getSize();
}

// Resident and peak resident memory of this process in bytes, from /proc/self/status.
juce::int64 statusBytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (key, 0) == 0)
            return std::stoll (line.substr (std::string (key).size())) * 1024;
    return 0;
}

void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5"; // the peak starts again from the present size
}

// One save in a library of large records, each just under the 2 MB a library file may hold: the
// save inherits the keys of the current (large) preset, so the record itself is large too.
void savePresetInLargeLibrary (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const fenwa::test::TempFolder temp;
    const int recordBytes = (int) state.range (1);
    writeUserPresets (temp.folder, (int) state.range (0), recordBytes - 4000);

    FenwaProcessor processor (temp.folder);
    if (! processor.loadPreset (processor.presets.size() - 1))
        state.SkipWithError ("the large preset did not load");

    const auto exported = temp / "Saved.fenwa.json";
    double peakBytes = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto presetCount = processor.presets.size();
        const auto resident = statusBytes ("VmRSS:");
        resetPeakMemory();
        state.ResumeTiming();

        if (! processor.savePreset (exported))
            state.SkipWithError (processor.lastError.toRawUTF8());

        state.PauseTiming();
        peakBytes = std::max (peakBytes, (double) (statusBytes ("VmHWM:") - resident));
        // The library stays at its size: the saved preset leaves the folder and the library again.
        processor.store.presetFile (processor.presets[presetCount]["id"].toString()).deleteFile();
        juce::Array<juce::var> records (*processor.presets.getArray());
        records.removeLast();
        processor.presets = records;
        state.ResumeTiming();
    }
    state.counters["userPresets"] = (double) state.range (0);
    state.counters["recordBytes"] = (double) exported.getSize();
    state.counters["peakAddedMB"] = peakBytes / 1048576.0;
}
} // namespace

BENCHMARK (constructProcessor)->Arg (0)->Arg (1024)->Unit (benchmark::kMillisecond);
BENCHMARK (constructProcessorWithFavourites)->Arg (258738)->Unit (benchmark::kMillisecond);
BENCHMARK (savePresetInLargeLibrary)->Args ({ 1023, 2086000 })->Iterations (5)->Unit (benchmark::kMillisecond);
