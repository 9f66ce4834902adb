// Cost of an idle editor at 1280 x 720: what one 30 Hz timer frame repaints on each engine page,
// as a share of one core (counter core_pct). "LiveAreas" repaints what the timer marks (meters on
// INPUT and OUTPUT, the pedal LEDs on FX, here as if they changed every frame) and runs the
// controls' 10 Hz read-back; "WholeCanvas" repaints the full window every frame, for comparison.
// "Window" puts the editor on the desktop and lets its own timers run for three seconds, the whole
// process's CPU time divided by the wall time; it needs a display (run under xvfb-run -a).
#include "core/PluginProcessor.h"
#include "editor/FenwaControl.h"
#include "editor/FenwaEditor.h"
#include "tests/editor/XDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

namespace
{
struct Rig
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folder;
    FenwaProcessor processor { folder.getFile() };
    std::unique_ptr<FenwaEditor> editor;
    juce::Image window { juce::Image::ARGB, 1280, 720, true };
    int frame = 0;

    explicit Rig (int page)
    {
        editor = std::make_unique<FenwaEditor> (processor);
        editor->loadArtworkNow();
        editor->setSize (1280, 720);
        editor->show (page);
        paint (editor->getLocalBounds());
    }
    ~Rig()
    {
        editor.reset();
        folder.getFile().deleteRecursively();
    }

    // What the audio thread and the host change between two frames.
    void advanceSignal()
    {
        const float level = 0.5f + 0.45f * std::sin ((float) frame * 0.37f);
        processor.inputPeakL = level;
        processor.inputPeakR = level * 0.8f;
        processor.outputPeakL = level * 0.9f;
        processor.outputPeakR = level * 0.7f;
        processor.setValue (fenwa::param::delayEnabled, (frame & 1) ? 1.0f : 0.0f);
        ++frame;
    }

    void readBackControls()
    {
        if (frame % 3 != 0)
            return;
        for (auto& widget : editor->widgets)
            if (auto* control = dynamic_cast<FenwaControl*> (widget.get()))
                control->timerCallback();
    }

    void paint (const juce::RectangleList<int>& area)
    {
        juce::Graphics g (window);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }

    juce::RectangleList<int> liveWindowAreas() const
    {
        juce::RectangleList<int> areas;
        for (const auto& r : editor->liveAreas())
            areas.add (r.toFloat().transformedBy (editor->content.getTransform()).getSmallestIntegerContainer());
        return areas;
    }
};

double cpuSeconds()
{
    return (double) std::clock() / CLOCKS_PER_SEC;
}

// CPU time per frame times 30 frames a second, in percent of one core.
void reportShareOfCore (benchmark::State& state, double cpuStart)
{
    state.counters["core_pct"] = (cpuSeconds() - cpuStart) / (double) state.iterations() * 30.0 * 100.0;
}

void LiveAreas (benchmark::State& state)
{
    Rig rig ((int) state.range (0));
    const double start = cpuSeconds();
    for (auto _ : state)
    {
        rig.advanceSignal();
        rig.readBackControls();
        const auto areas = rig.liveWindowAreas();
        if (! areas.isEmpty())
            rig.paint (areas);
    }
    reportShareOfCore (state, start);
}

void WholeCanvas (benchmark::State& state)
{
    Rig rig ((int) state.range (0));
    const double start = cpuSeconds();
    for (auto _ : state)
    {
        rig.advanceSignal();
        rig.readBackControls();
        rig.paint (rig.editor->getLocalBounds());
    }
    reportShareOfCore (state, start);
}

void Window (benchmark::State& state)
{
    Rig rig ((int) state.range (0));
    if (! fenwa::test::openDisplayForWindows() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display: run under xvfb-run -a");
        return;
    }
    // A window as the standalone application makes it.
    juce::DocumentWindow window ("Ostrel Fenwa", fenwa::canvasColour, 0);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (rig.editor.get(), true);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500); // first paint and artwork
    for (auto _ : state)
    {
        const double cpuStart = cpuSeconds();
        const double wallStart = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
        state.counters["core_pct"] =
            (cpuSeconds() - cpuStart) / ((juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0) * 100.0;
    }
    window.clearContentComponent();
}
} // namespace

BENCHMARK (LiveAreas)->DenseRange (0, 5)->ArgName ("page")->Unit (benchmark::kMillisecond);
BENCHMARK (WholeCanvas)->DenseRange (0, 5)->ArgName ("page")->Unit (benchmark::kMillisecond);
BENCHMARK (Window)->DenseRange (0, 5)->ArgName ("page")->Iterations (1)->Unit (benchmark::kMillisecond);
