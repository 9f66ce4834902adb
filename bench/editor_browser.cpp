// The library browser and Tone Prompt as a user meets them.
//
// filterKeystroke: the presets page over 84 factory and 1,024 user presets; one keystroke in the
// search box refilters the list (goal: at most 2 ms). filterNewLibrary: the first filter over a
// new preset array (after a save or an import), which folds every record's text again; the page
// rebuild that follows those does it, not a keystroke.
//
// describeToResults: a description typed on the Tone Prompt page until its results are listed,
// with the editor's own timer and search thread (goal: at most 300 ms of pause + 50 ms). The
// counter maxStallMs is the longest turn of the message loop, beyond the 1 ms it is asked to run,
// among the turns that handled the search (the change, the start, the result): the work the search
// puts on the message thread (goal: at most 1 ms). idleStallMs is the longest turn with nothing to do.
#include "core/PluginProcessor.h"
#include "editor/FenwaEditor.h"
#include "tests/TestSupport.h"
#include "tests/library/LibraryFixtures.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// An editor on the presets page of a library of 84 factory and 1,024 user presets with varied
// names, categories, tags and descriptions.
struct LargeLibrary
{
    LargeLibrary()
    {
        static const char* const categories[] { "Clean", "Crunch", "Drive", "Lead", "Ambient", "Experimental" };
        static const char* const words[] { "glass", "amber", "velvet", "storm", "copper", "silk", "iron", "bloom" };
        juce::Array<juce::var> records (*processor.presets.getArray());
        for (int k = 0; k < 1024; ++k)
        {
            auto record = fenwa::test::presetRecord (juce::String ("User ") + words[k % 8] + " " + words[(k / 8) % 8] + " "
                                                     + juce::String (k));
            auto* o = record.getDynamicObject();
            o->setProperty ("source", "User");
            o->setProperty ("category", categories[k % 6]);
            o->setProperty ("description", juce::String ("A ") + words[(k / 3) % 8] + " sound with a " + words[(k / 5) % 8]
                                               + " edge, made for practice number " + juce::String (k) + ".");
            records.add (record);
        }
        processor.presets = juce::var (records);
        editor = std::make_unique<FenwaEditor> (processor);
        editor->show (EditorPage::presets);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const fenwa::test::TempFolder library;
    FenwaProcessor processor { library.folder };
    std::unique_ptr<FenwaEditor> editor;
};

void filterKeystroke (benchmark::State& state)
{
    LargeLibrary rig;
    static const char* const typed[] { "g", "gl", "gla", "glas", "glass", "glas", "gla", "gl", "g", "" };
    size_t k = 0;
    for (auto _ : state)
    {
        rig.editor->descriptionEditor.setText (typed[k++ % 10], false);
        rig.editor->filterLibrary();
        benchmark::DoNotOptimize (rig.editor->rows.size());
    }
    state.counters["presets"] = rig.processor.presets.size();
}

void filterNewLibrary (benchmark::State& state)
{
    LargeLibrary rig;
    rig.editor->descriptionEditor.setText ("glass", false);
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.processor.presets = rig.processor.presets.clone(); // as after a save or an import
        state.ResumeTiming();
        rig.editor->filterLibrary();
        benchmark::DoNotOptimize (rig.editor->rows.size());
    }
}

void describeToResults (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const fenwa::test::TempFolder library;
    FenwaProcessor processor (library.folder);
    FenwaEditor editor (processor);
    editor.show (EditorPage::tonePrompt);
    pump (50);

    static const char* const descriptions[] { "warm clean without delay", "topao cist bez delaya",
                                              "Let the notes sing and hang, with a cloud of sound around the guitar.",
                                              "tight heavy rhythm with no reverb" };
    // How long one turn of the loop takes with nothing to do: the floor under maxStallMs.
    double idleStall = 0.0;
    {
        double last = juce::Time::getMillisecondCounterHiRes();
        for (int n = 0; n < 300; ++n)
        {
            pump (1);
            const double now = juce::Time::getMillisecondCounterHiRes();
            idleStall = std::max (idleStall, now - last - 1.0);
            last = now;
        }
    }

    // One description first, so that the page's first-use costs (the box's first layout of a long
    // text, for one) are not counted as the search's.
    editor.descriptionEditor.setText ("warm", true);
    while (! editor.resultsShown)
        pump (1);

    double worstStall = 0.0, worstTotal = 0.0;
    size_t k = 0;
    for (auto _ : state)
    {
        const auto before = editor.generation;
        const double start = juce::Time::getMillisecondCounterHiRes();
        editor.descriptionEditor.setText (descriptions[k++ % 4], true);
        double last = start;
        // The box reports the change on a message of its own; the result follows the pause. The
        // turns of the loop in which the search did its message-thread work (the change handled,
        // the thread started, the result listed) are the ones measured; the others only show how
        // busy the machine is.
        auto phase = [&] { return (editor.generation != before) + editor.searchFuture.valid() + editor.resultsShown; };
        int phaseBefore = phase();
        while (editor.generation == before || ! editor.resultsShown)
        {
            pump (1);
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (const int p = phase(); p != phaseBefore)
            {
                worstStall = std::max (worstStall, now - last - 1.0);
                phaseBefore = p;
            }
            last = now;
        }
        const double total = juce::Time::getMillisecondCounterHiRes() - start;
        worstTotal = std::max (worstTotal, total);
        state.SetIterationTime (total * 1.0e-3);
    }
    state.counters["maxStallMs"] = worstStall;
    state.counters["idleStallMs"] = idleStall;
    state.counters["worstMs"] = worstTotal;
}
} // namespace

BENCHMARK (filterKeystroke)->Unit (benchmark::kMillisecond);
BENCHMARK (filterNewLibrary)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (describeToResults)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);
