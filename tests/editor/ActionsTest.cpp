// The header and footer handlers: what each does to the editor and to the processor. Clicks are
// delivered as messages, the way a user's click arrives, so a handler that tore down its own button
// while running would show up here.
#include "editor/CommercePanel.h"
#include "editor/TapTempo.h"
#include "editor/TunerPanel.h"
#include "editor/WindowSize.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PageRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using fenwa::test::PageRig;
namespace param = fenwa::param;

namespace
{
// The tempo after the last tap that produced one (0: none did).
float tempoAfter (const std::vector<double>& taps)
{
    // Each call starts a fresh series and keeps only the tempos that were produced, which are
    // positive.
    fenwa::TapSeries series;
    float bpm = 0.0f;
    for (double t : taps)
        if (const float b = fenwa::addTap (series, t); b > 0.0f)
            bpm = b;
    return bpm;
}

// The tempo produced by the very last tap (0: it produced none).
float tempoOfLastTap (const std::vector<double>& taps)
{
    fenwa::TapSeries series;
    float bpm = 0.0f;
    // Unlike tempoAfter, a final tap that produces no tempo leaves 0.
    for (double t : taps)
        bpm = fenwa::addTap (series, t);
    return bpm;
}
} // namespace

TEST (TapTempo, MedianOfTheIntervalsWithinTheAcceptedWindow)
{
    struct Case
    {
        std::vector<double> taps;
        float bpm;
        const char* why;
    };
    // A tap under 200 ms after the last accepted one is ignored, and a pause over 3000 ms starts a
    // new series. For 0, 400, 1000, 1500, 2200 the intervals sort to 400, 500, 600, 700; the
    // middle two average 550 ms, giving 60000 / 550 ≈ 109.09 BPM.
    const Case cases[] = {
        { { 0, 500 }, 0.0f, "two taps are not a tempo yet" },
        { { 0, 500, 1000 }, 120.0f, "three taps" },
        { { 0, 500, 1000, 1500 }, 120.0f, "a fourth steady tap keeps it" },
        { { 0, 500, 650, 1000 }, 120.0f, "a tap 150 ms after the last is a bounce and ignored" },
        { { 0, 500, 1000, 4000 }, 120.0f, "a 3000 ms gap still counts; the median keeps 500" },
        { { 0, 400, 1000, 1500, 2200 }, (float) (60000.0 / 550.0), "four intervals: mean of the middle two" },
        { { 0, 150, 300, 450, 600 }, 200.0f, "taps every 150 ms: every second one counts" },
        { { 0, 500, 1000, 4001 }, 0.0f, "a pause over 3000 ms only starts a new series" },
        { { 0, 200, 400 }, 300.0f, "the fastest accepted taps give the top of the range" },
        { { 0, 3000, 6000 }, 20.0f, "the slowest give the bottom" },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (tempoOfLastTap (c.taps), c.bpm, 0.01f) << c.why;

    // 0, 500, 1000 give 120; the 4000 ms pause starts again, and 600 ms intervals give 100 BPM.
    EXPECT_NEAR (tempoAfter ({ 0, 500, 1000, 5000, 5600, 6200 }), 100.0f, 0.01f) << "a new series forgets the old intervals";
}

TEST (TapTempo, EditorSetsInternalTempoWithinRegistryBounds)
{
    PageRig rig;
    rig.processor.setValue (param::tempoSource, 0.0f);
    rig.processor.setValue (param::tempoBpm, 90.0f);

    // Editor taps use the same series rule and write tempoBpm and tempoSource only once a tempo
    // exists.
    rig.editor->tapTempo (10000.0);
    rig.editor->tapTempo (10500.0);
    EXPECT_FLOAT_EQ (rig.processor.value (param::tempoBpm), 90.0f) << "two taps change nothing";
    EXPECT_FLOAT_EQ (rig.processor.value (param::tempoSource), 0.0f);

    rig.editor->tapTempo (11000.0);
    EXPECT_NEAR (rig.processor.value (param::tempoBpm), 120.0f, 0.05f);
    EXPECT_FLOAT_EQ (rig.processor.value (param::tempoSource), 1.0f) << "tapping switches to the internal tempo";

    // A new editor starts a new series.
    rig.editor = std::make_unique<FenwaEditor> (rig.processor);
    rig.editor->tapTempo (11400.0);
    rig.editor->tapTempo (11800.0);
    EXPECT_NEAR (rig.processor.value (param::tempoBpm), 120.0f, 0.05f);
    rig.editor->tapTempo (12200.0);
    EXPECT_NEAR (rig.processor.value (param::tempoBpm), 150.0f, 0.05f);

    const auto& bpm = fenwa::registry()[param::tempoBpm];
    // The extreme gaps of 200 and 3000 ms give 300 and 20 BPM, and both must lie within the
    // registry's range for tempoBpm.
    for (double gap : { 200.0, 3000.0 })
    {
        rig.editor = std::make_unique<FenwaEditor> (rig.processor);
        for (int i = 0; i < 3; ++i)
            rig.editor->tapTempo (20000.0 + gap * i);
        EXPECT_GE (rig.processor.value (param::tempoBpm), bpm.min);
        EXPECT_LE (rig.processor.value (param::tempoBpm), bpm.max);
    }
}

TEST (HeaderActions, PresetSteppingStopsAtBothEnds)
{
    PageRig rig;
    const int count = rig.processor.presets.size();
    ASSERT_GE (count, 2);
    auto& index = rig.processor.presetIndex;

    // An index of -1 means no preset is loaded.
    ASSERT_EQ (index.load(), -1);
    ASSERT_TRUE (rig.click ("Previous preset"));
    EXPECT_EQ (index.load(), -1) << "nothing before no preset";
    ASSERT_TRUE (rig.click ("Next preset"));
    EXPECT_EQ (index.load(), 0) << "the first preset after none";
    ASSERT_TRUE (rig.click ("Previous preset"));
    EXPECT_EQ (index.load(), 0) << "no wrap-around at the start";
    ASSERT_TRUE (rig.click ("Next preset"));
    EXPECT_EQ (index.load(), 1);

    ASSERT_TRUE (rig.processor.loadPreset (count - 1));
    ASSERT_TRUE (rig.click ("Next preset"));
    EXPECT_EQ (index.load(), count - 1) << "no wrap-around at the end";
    EXPECT_EQ (rig.editor->page, (int) EditorPage::amp) << "stepping does not change the page";
}

TEST (HeaderActions, FavouriteHeartTogglesTheCurrentPreset)
{
    PageRig rig;
    // With no preset loaded the heart changes nothing.
    ASSERT_TRUE (rig.click ("Favorite preset"));
    EXPECT_TRUE (rig.processor.favorites.isEmpty()) << "no current preset, nothing to favour";

    ASSERT_TRUE (rig.processor.loadPreset (2));
    // Favourites are stored by preset id, not by list index.
    const auto id = rig.processor.presets[2]["id"].toString();
    ASSERT_TRUE (rig.click ("Favorite preset"));
    EXPECT_TRUE (rig.processor.favorites.contains (id));
    EXPECT_TRUE (rig.editor->currentPresetIsFavorite());
    rig.show (EditorPage::cab);
    // Rebuilding the page reads the favourite state back into the heart's toggle.
    EXPECT_TRUE (rig.button ("Favorite preset")->getToggleState()) << "a rebuilt header shows the heart filled";

    ASSERT_TRUE (rig.click ("Favorite preset"));
    EXPECT_FALSE (rig.processor.favorites.contains (id));
    EXPECT_FALSE (rig.editor->currentPresetIsFavorite());
    rig.show (EditorPage::amp);
    EXPECT_FALSE (rig.button ("Favorite preset")->getToggleState());
}

TEST (HeaderActions, TabsAndTogglesChangeThePageAfterTheClick)
{
    PageRig rig;
    auto& e = *rig.editor;
    struct Step
    {
        const char* button;
        int page;
    };
    // Settings and Presets act as toggles. A second press returns to the previous engine page,
    // which is fx even after Tone Prompt was opened in between.
    const Step steps[] = {
        { "MOD", EditorPage::mod },          { "Settings", EditorPage::settings }, { "Settings", EditorPage::mod },
        { "Presets  >", EditorPage::presets }, { "Presets  >", EditorPage::mod },  { "FX", EditorPage::fx },
        { "Tone Prompt", EditorPage::tonePrompt }, { "Presets  >", EditorPage::presets }, { "Presets  >", EditorPage::fx },
        { "INPUT", EditorPage::input },      { "OUTPUT", EditorPage::output },    { "CAB", EditorPage::cab },
        { "AMP", EditorPage::amp },
    };
    for (const auto& step : steps)
    {
        const auto generation = e.generation;
        ASSERT_TRUE (rig.click (step.button)) << step.button;
        EXPECT_EQ (e.page, step.page) << "after " << step.button;
        // Opening Tone Prompt without shown results also invalidates (schedules) its search.
        const std::uint64_t scheduled = step.page == EditorPage::tonePrompt ? 1 : 0;
        EXPECT_EQ (e.generation, generation + 1 + scheduled) << "every page change goes through show";
        EXPECT_GE (e.lastEnginePage, 0);
        // lastEnginePage stays within 0 to 5 after every step.
        EXPECT_LE (e.lastEnginePage, 5);
    }

    ASSERT_EQ (e.page, (int) EditorPage::amp);
}

TEST (HeaderActions, PageButtonsRebuildOnlyAfterTheirClickHasReturned)
{
    // A rebuild inside the click would destroy the very button (and its handler) that is running.
    PageRig rig;
    auto& e = *rig.editor;
    for (const char* name : { "MOD", "Settings", "Presets  >", "Tone Prompt" })
    {
        const int before = e.page;
        auto* button = rig.button (name);
        ASSERT_NE (button, nullptr) << name;
        const auto* widgetsBefore = e.widgets.data();
        // Calling onClick directly, outside the message loop, shows that the handler only queues
        // the page change: the page, the widget storage and the button itself are all unchanged
        // until settle runs the queue.
        button->onClick();
        EXPECT_EQ (e.page, before) << name << " changed the page inside its own click";
        EXPECT_EQ (e.widgets.data(), widgetsBefore);
        EXPECT_EQ (rig.button (name), button) << name << " was destroyed inside its own click";
        PageRig::settle();
        EXPECT_NE (e.page, before) << name;
    }

    rig.show (EditorPage::tonePrompt);
    // The chip and the collection button also defer their rebuilds, and so does the Lead category
    // below.
    for (const char* name : { "Warm", "Favorites" }) // the chip stays on the page, the collection leaves it
    {
        auto* button = rig.button (name);
        ASSERT_NE (button, nullptr) << name;
        button->onClick();
        EXPECT_EQ (rig.button (name), button) << name << " was destroyed inside its own click";
        PageRig::settle();
    }
    rig.show (EditorPage::presets);
    auto* category = rig.button ("Lead");
    category->onClick();
    EXPECT_EQ (rig.button ("Lead"), category);
    PageRig::settle();
    EXPECT_EQ (e.categoryFilter, "Lead");
}

TEST (HeaderActions, ClickSwitchesTheMetronomeAndItsHighlight)
{
    PageRig rig;
    ASSERT_FALSE (rig.processor.metronomeOn.load());
    ASSERT_TRUE (rig.click ("Click"));
    EXPECT_TRUE (rig.processor.metronomeOn.load());
    // The toggle state is set inside the click itself, and a rebuilt footer later reads
    // metronomeOn.
    EXPECT_TRUE (rig.button ("Click")->getToggleState()) << "follows at once, without a rebuild";
    rig.show (EditorPage::fx);
    EXPECT_TRUE (rig.button ("Click")->getToggleState()) << "a rebuilt footer reads the processor";
    ASSERT_TRUE (rig.click ("Click"));
    EXPECT_FALSE (rig.processor.metronomeOn.load());
    EXPECT_FALSE (rig.button ("Click")->getToggleState());
}

TEST (HeaderActions, CabStepperCyclesThroughThreeChoices)
{
    PageRig rig;
    rig.show (EditorPage::cab);
    struct Case
    {
        const char* button;
        int index;
        float from, to;
    };
    // Stepping wraps through the three choices by one: from 2, Next gives 0. The stepper also
    // accepts an out-of-range 3, where Next gives 1 and Previous gives 2, consistent with wrapping
    // modulo three.
    const Case cases[] = {
        { "Next Cabinet", param::cabModel, 0, 1 },     { "Next Cabinet", param::cabModel, 2, 0 },
        { "Previous Cabinet", param::cabModel, 0, 2 }, { "Next Cabinet", param::cabModel, 3, 1 },
        { "Previous Cabinet", param::cabModel, 3, 2 }, { "Next Mic 1", param::cabMic1, 2, 0 },
        { "Previous Mic 1", param::cabMic1, 1, 0 },    { "Next Mic 2", param::cabMic2, 1, 2 },
        { "Previous Mic 2", param::cabMic2, 0, 2 },
    };
    for (const auto& c : cases)
    {
        rig.processor.setValue (c.index, c.from);
        ASSERT_TRUE (rig.click (c.button)) << c.button;
        EXPECT_FLOAT_EQ (rig.processor.value (c.index), c.to) << c.button << " from " << c.from;
    }
    EXPECT_EQ (rig.editor->page, (int) EditorPage::cab);
}

TEST (HeaderActions, FxSectionBoxRebuildsThePageAfterItsNotification)
{
    PageRig rig;
    rig.show (EditorPage::fx);
    auto& e = *rig.editor;
    const auto generation = e.generation;
    auto* box = rig.widget<juce::ComboBox> ("FX parameter section");
    ASSERT_NE (box, nullptr);
    // Selected id 3 is the delay section, stored as fxSection 2.
    box->setSelectedId (3, juce::sendNotificationSync); // DELAY
    EXPECT_EQ (e.fxSection, 1) << "nothing is rebuilt inside the box's own notification";
    PageRig::settle();
    EXPECT_EQ (e.fxSection, 2);
    // A section change rebuilds the widgets without a page change, so generation stays the same.
    EXPECT_EQ (e.generation, generation) << "a section change is not a page change";
    EXPECT_TRUE (rig.button ("DELAY")->getToggleState());
    EXPECT_FALSE (rig.button ("CHORUS")->getToggleState());
    EXPECT_NE (rig.widget<FenwaControl> ("Time"), nullptr) << "the delay knobs";
    EXPECT_EQ (rig.widget<juce::ComboBox> ("FX parameter section")->getSelectedId(), 3);

    // A section message that arrives after the user left the page does nothing.
    rig.widget<juce::ComboBox> ("FX parameter section")->setSelectedId (4, juce::sendNotificationSync);
    e.show (EditorPage::amp);
    PageRig::settle();
    EXPECT_EQ (e.fxSection, 2);
}

TEST (HeaderActions, InterfaceScaleButtonsSizeTheWindow)
{
    PageRig rig;
    rig.show (EditorPage::settings);
    // The scales are 125%, 80% and 100% of 1600 × 900.
    const std::pair<const char*, juce::Rectangle<int>> cases[] = { { "125%", { 0, 0, 2000, 1125 } },
                                                                  { "80%", { 0, 0, 1280, 720 } },
                                                                  { "100%", { 0, 0, 1600, 900 } } };
    for (const auto& [caption, size] : cases)
    {
        ASSERT_TRUE (rig.click (caption));
        EXPECT_EQ (rig.editor->getLocalBounds(), size) << caption;
        EXPECT_FALSE (rig.button (caption)->getToggleState()) << "the scale buttons are never on";
    }
    EXPECT_EQ (rig.editor->page, (int) EditorPage::settings);
}

// The size a scale asks for, kept within what the display holds, at 16:9 and no smaller than the
// window's minimum.
TEST (WindowSize, WantedSizeIsFittedIntoTheRoomAsATable)
{
    struct Case
    {
        juce::Point<int> wanted, room, fitted;
    };
    // When the room is smaller, the size is a whole number of 16:9 units. For 1020 of height, 1020
    // / 9 gives 113 units, so 113 × 16 = 1808 by 113 × 9 = 1017. A room 1080 wide gives 67 units,
    // 1072 × 603, which is below the minimum, so 1120 × 630 is used.
    const Case cases[] = {
        { { 2000, 1125 }, { 1920, 1080 }, { 1920, 1080 } },
        { { 2000, 1125 }, { 1920, 1053 }, { 1872, 1053 } }, // a title bar above the editor
        { { 2000, 1125 }, { 1918, 1020 }, { 1808, 1017 } }, // a panel and a frame: whole 16:9 units
        { { 1600, 900 }, { 1366, 738 }, { 1312, 738 } },
        { { 2000, 1125 }, { 2560, 1400 }, { 2000, 1125 } }, // room to spare: as asked
        { { 1280, 720 }, { 1280, 720 }, { 1280, 720 } },
        { { 1600, 900 }, { 3840, 2160 }, { 1600, 900 } },
        { { 1280, 720 }, { 1024, 600 }, { 1120, 630 } },    // never below the minimum
        { { 2000, 1125 }, { 1080, 1920 }, { 1120, 630 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fenwa::fitWindowSize (c.wanted, c.room).toString(), c.fitted.toString())
            << c.wanted.toString() << " in " << c.room.toString();
}

TEST (HeaderActions, LibraryButtonsChangeViewAfterTheClick)
{
    PageRig rig;
    auto& e = *rig.editor;
    rig.show (EditorPage::tonePrompt);
    // From Tone Prompt, Favorites switches to the presets page and sets the library view.
    ASSERT_TRUE (rig.click ("Favorites"));
    EXPECT_EQ (e.page, (int) EditorPage::presets);
    EXPECT_EQ (e.libraryView, "Favorites");
    EXPECT_TRUE (rig.button ("Favorites")->getToggleState());

    const auto generation = e.generation;
    ASSERT_TRUE (rig.click ("Drive"));
    EXPECT_EQ (e.categoryFilter, "Drive");
    EXPECT_EQ (e.generation, generation) << "a category is not a page change";
    EXPECT_TRUE (rig.button ("Drive")->getToggleState());
    EXPECT_FALSE (rig.button ("All")->getToggleState());

    rig.show (EditorPage::tonePrompt);
    ASSERT_TRUE (rig.click ("Warm"));
    EXPECT_TRUE (e.selectedChips.contains ("Warm"));
    EXPECT_TRUE (rig.button ("Warm")->getToggleState());
    // The example phrase clears every chip and fills the description box.
    ASSERT_TRUE (rig.click ("Chords that stay clear"));
    EXPECT_TRUE (e.selectedChips.isEmpty());
    EXPECT_FALSE (rig.button ("Warm")->getToggleState()) << "the example switches every chip off";
    EXPECT_EQ (e.descriptionEditor.getText(),
               "I want to hear each note in a chord, with just a little room around the guitar and no delay.");

    // Each Show More adds five visible results, up to a limit of 20.
    for (int expected : { 10, 15, 20, 20 })
    {
        ASSERT_TRUE (rig.click ("Show More"));
        EXPECT_EQ (e.visibleResults, expected);
    }
}

TEST (AdvancedPanel, OpensHidesAndReopensFresh)
{
    PageRig rig;
    rig.show (EditorPage::amp);
    auto& e = *rig.editor;
    // The first click creates the panel inside content at fixed bounds. Later clicks hide and show
    // the same object, and a page rebuild destroys it.
    ASSERT_TRUE (rig.click ("Advanced"));
    ASSERT_NE (e.advanced, nullptr);
    auto* first = e.advanced.get();
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getName(), "Advanced controls panel");
    EXPECT_EQ (first->getParentComponent(), &e.content);
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (364, 108, 650, 684));

    ASSERT_TRUE (rig.click ("Advanced"));
    EXPECT_EQ (e.advanced.get(), first);
    EXPECT_FALSE (first->isVisible());
    ASSERT_TRUE (rig.click ("Advanced"));
    EXPECT_TRUE (e.advanced->isVisible());

    rig.show (EditorPage::cab);
    EXPECT_EQ (e.advanced, nullptr) << "a rebuild closes the panel";
}

TEST (HeaderActions, TunerAndUpdatesButtonsOpenTheirPanels)
{
    PageRig rig;
    ASSERT_TRUE (rig.click ("Tuner"));
    ASSERT_NE (rig.editor->tuner, nullptr);
    EXPECT_TRUE (rig.editor->tuner->isVisible());
    rig.show (EditorPage::mod);
    // The tuner card survives a rebuild and is put back as the last, frontmost child of content.
    EXPECT_TRUE (rig.editor->tuner->isVisible()) << "a rebuild keeps the card open";
    EXPECT_EQ (rig.editor->content.getChildren().getLast(), rig.editor->tuner.get()) << "and in front of the new widgets";
    // The Tuner button's toggle follows the card only after queued messages run, so the test pumps
    // until it does.
    EXPECT_TRUE (fenwa::test::pumpUntil ([&] { return rig.button ("Tuner")->getToggleState(); })) << "the button is lit while the card is open";
    ASSERT_TRUE (rig.click ("Tuner"));
    EXPECT_FALSE (rig.editor->tuner->isVisible());
    EXPECT_TRUE (fenwa::test::pumpUntil ([&] { return ! rig.button ("Tuner")->getToggleState(); }));

    rig.show (EditorPage::settings);
    ASSERT_TRUE (rig.click ("Check for Updates"));
    ASSERT_NE (rig.editor->commercePanel, nullptr);
    EXPECT_TRUE (rig.editor->commercePanel->isVisible());

    // Both cards open (the updates card as it opens by itself, away from Settings): a page change
    // keeps them in front of its widgets, the later one on top.
    rig.show (EditorPage::cab);
    // The tuner is opened before the updates card, so after each rebuild the updates card is last
    // and the tuner is just below it.
    rig.editor->toggleTuner();
    rig.editor->showCommerce();
    for (const auto page : { EditorPage::amp, EditorPage::presets })
    {
        rig.show (page);
        const auto& children = rig.editor->content.getChildren();
        ASSERT_GE (children.size(), 2);
        EXPECT_EQ (children.getLast(), rig.editor->commercePanel.get()) << (int) page;
        EXPECT_EQ (children[children.size() - 2], rig.editor->tuner.get()) << (int) page;
    }
}
