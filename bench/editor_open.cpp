// Opening the editor as a host does: construction, the shared artwork ready and picked up, and the
// first full paint at 1280 x 720 into an image. Cold: no artwork decoded in the process (goal
// 300 ms); warm: another editor keeps the set alive (goal 30 ms).
//
// Idle cost: an editor on each engine page with its 30 Hz timer running, as CPU time of the whole
// process over wall time (goal: at most 10 % of one core). With a display (run under `xvfb-run -a`)
// the editor sits in a real window, so the repaints it asks for are painted; without one only the
// timer's own work is measured (label "headless").
#include "core/PluginProcessor.h"
#include "editor/FenwaEditor.h"
#include "tests/TestSupport.h"
#include "tests/editor/XDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <memory>

namespace
{
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1e-6 * (double) t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

void openEditor (benchmark::State& state, bool warm)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const fenwa::test::TempFolder library;
    FenwaProcessor processor (library.folder);
    const auto keptByAnotherEditor = warm ? fenwa::requestArtwork() : nullptr;

    double constructMs = 0.0, artworkMs = 0.0, paintMs = 0.0;
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    for (auto _ : state)
    {
        const double start = now();
        auto editor = std::make_unique<FenwaEditor> (processor);
        const double constructed = now();
        while (! editor->artLoaded)
            pump (1);
        const double artworkReady = now();
        const auto firstPaint = editor->createComponentSnapshot (editor->getLocalBounds());
        benchmark::DoNotOptimize (firstPaint.getPixelAt (640, 360));
        constructMs += constructed - start;
        artworkMs += artworkReady - constructed;
        paintMs += now() - artworkReady;

        state.PauseTiming();
        editor.reset(); // the last holder: the next cold open decodes again
        pump (0);
        state.ResumeTiming();
    }
    const auto perOpen = [&state] (double total) { return total / (double) state.iterations(); };
    state.counters["constructMs"] = perOpen (constructMs);
    state.counters["artworkMs"] = perOpen (artworkMs);
    state.counters["paintMs"] = perOpen (paintMs);
}

void openCold (benchmark::State& state) { openEditor (state, false); }
void openWarm (benchmark::State& state) { openEditor (state, true); }

void idleEditor (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const fenwa::test::TempFolder library;
    FenwaProcessor processor (library.folder);
    FenwaEditor editor (processor);
    const bool windowed = fenwa::test::openDisplayForWindows();
    if (windowed)
    {
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible (true);
    }
    editor.show ((int) state.range (0));
    pump (700); // artwork, first paints and every first-tick change out of the way

    double cpuShare = 0.0;
    for (auto _ : state)
    {
        const double wallStart = juce::Time::getMillisecondCounterHiRes();
        const double cpuStart = processCpuSeconds();
        pump (2000);
        const double wall = 1e-3 * (juce::Time::getMillisecondCounterHiRes() - wallStart);
        cpuShare = (processCpuSeconds() - cpuStart) / wall;
    }
    state.counters["cpuPercent"] = 100.0 * cpuShare;
    state.SetLabel (windowed ? "window" : "headless");
    if (windowed)
        editor.removeFromDesktop();
}
} // namespace

BENCHMARK (openCold)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (openWarm)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (idleEditor)->DenseRange (EditorPage::input, EditorPage::output)->Iterations (1)->Unit (benchmark::kMillisecond);
