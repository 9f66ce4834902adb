/*
 * Tests the editor's shell: its component tree and 16:9 resizable window, the uniform scaling and
 * centring of its 1600 x 900 canvas, page changes, and Escape and command key routing. They also
 * cover deferred work through later(), the timer that mirrors processor state into the header,
 * heart and FX lamps, the shared artwork set's lifetime, and screenshot export. Most tests use
 * EditorFixture's processor and editor and call reopen() to start over with a new editor.
 * pumpMessages and pumpUntil run the message loop so that timer callbacks and later() work
 * actually happen. The start-up notice and standalone tests build their own processor over a
 * TempFolder library.
 */
#include "tests/editor/EditorFixture.h"
#include "tests/editor/OnDisplay.h"

#include "editor/CommercePanel.h"
#include "editor/TunerPanel.h"
#include "editor/WindowSize.h"

#include <functional>

using fenwa::test::EditorFixture;
using fenwa::test::pumpMessages;
using fenwa::test::pumpUntil;

namespace
{
// This is Escape with no modifiers.
const juce::KeyPress escape { juce::KeyPress::escapeKey };

// JUCE's commandModifier is Cmd on macOS and Ctrl elsewhere, so one table covers both platforms.
// The text character is 0.
juce::KeyPress command (int key) { return juce::KeyPress (key, juce::ModifierKeys::commandModifier, 0); }

juce::String presetNameOf (FenwaProcessor& processor)
{
    // presetName is read while libraryMutex is held and returned by value, so the test compares a
    // copy taken under the lock.
    const std::lock_guard<std::mutex> lock (processor.libraryMutex);
    return processor.presetName;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Component tree and window

TEST_F (EditorFixture, OpensOnTheAmpPageAt1280x720WithTheCanvasAndThePersistentWidgets)
{
    // The editor opens at 1280 x 720, which is 0.8 of the canvas. The content keeps its 1600 x 900
    // bounds and is scaled by a transform instead.
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_EQ (editor->page, EditorPage::amp);
    EXPECT_EQ (editor->lastEnginePage, EditorPage::amp);
    EXPECT_EQ (editor->fxSection, 1);
    EXPECT_EQ (editor->content.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    EXPECT_EQ (editor->content.getParentComponent(), editor.get());
    EXPECT_TRUE (editor->content.isVisible());
    EXPECT_TRUE (editor->getWantsKeyboardFocus());

    // The content lets clicks on its own empty area through while its child widgets still receive
    // theirs.
    bool canvasTakesClicks = true, childrenTakeClicks = false;
    editor->content.getInterceptsMouseClicks (canvasTakesClicks, childrenTakeClicks);
    EXPECT_FALSE (canvasTakesClicks);
    EXPECT_TRUE (childrenTakeClicks);

    // These widgets live as long as the editor and sit directly in content. A null name means the
    // name is not checked.
    const struct
    {
        juce::Component* widget;
        const char* name;
    } persistent[] {
        { &editor->descriptionEditor, "Tone description" },
        { &editor->presetList, "Presets" },
        { &editor->countLabel, "Description character count" },
        { &editor->collectionBox, "Search collection" },
        { &editor->statusLabel, nullptr },
        { &editor->presetButton, nullptr },
        { &editor->findButton, nullptr },
        { &editor->loadButton, nullptr },
    };
    for (const auto& entry : persistent)
    {
        if (entry.name != nullptr)
            EXPECT_EQ (entry.widget->getName(), juce::String (entry.name));
        EXPECT_EQ (entry.widget->getParentComponent(), &editor->content);
    }
    EXPECT_EQ (editor->findButton.getButtonText(), "Find Presets");
    EXPECT_EQ (editor->loadButton.getButtonText(), "Load Preset");
    EXPECT_EQ (editor->descriptionEditor.getTooltip(), "Up to 500 characters. Enter to search.");
    EXPECT_EQ (editor->descriptionEditor.getTextToShowWhenEmpty(), "Describe tone, playing style, and effects...");
    EXPECT_NE (editor->presetList.getModel(), nullptr);

    // ASSERT stops the test before the loop can read items that are not there. The ids run from 1
    // to 4 in table order, and id 1 is selected on open.
    ASSERT_EQ (editor->collectionBox.getNumItems(), 4);
    const char* collections[] { "Installed", "Factory", "My Presets", "Favorites" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (editor->collectionBox.getItemText (i), collections[i]);
        EXPECT_EQ (editor->collectionBox.getItemId (i), i + 1);
    }
    EXPECT_EQ (editor->collectionBox.getSelectedId(), 1);
}

TEST_F (EditorFixture, WindowIsResizableWithin1120x630And2400x1350At16To9)
{
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Both limits are 16:9, like the fixed 1600 / 900 ratio, so the smallest window is 0.7 of the
    // canvas and the largest is 1.5.
    EXPECT_EQ (constrainer->getMinimumWidth(), 1120);
    EXPECT_EQ (constrainer->getMinimumHeight(), 630);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2400);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1350);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1600.0 / 900.0);
}

TEST_F (EditorFixture, CanvasIsScaledUniformlyAndCentredInTheWindow)
{
    // Each row's scale is the smaller of width / 1600 and height / 900, and the spare room on the
    // other axis is split into equal bars. For 1600 x 1000, the scale is 1 and the bars are (1000
    // - 900) / 2 = 50 above and below.
    const struct
    {
        int width, height;
        float scale, barX, barY;
    } sizes[] {
        { 1280, 720, 0.8f, 0.0f, 0.0f },
        { 1600, 900, 1.0f, 0.0f, 0.0f },
        { 2000, 1125, 1.25f, 0.0f, 0.0f },
        { 1120, 630, 0.7f, 0.0f, 0.0f },
        { 2400, 1350, 1.5f, 0.0f, 0.0f },
        { 1600, 800, 800.0f / 900.0f, (1600.0f - 1600.0f * 800.0f / 900.0f) / 2.0f, 0.0f }, // bars of about 89
        { 1600, 1000, 1.0f, 0.0f, 50.0f },
    };
    for (const auto& size : sizes)
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        editor->setSize (size.width, size.height);
        // Resizing never changes the content's own bounds; only its transform changes.
        EXPECT_EQ (editor->content.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));

        // Mapping the canvas corners into editor coordinates measures the transform. The
        // difference gives the scaled size, and the sum equals the window size only when opposite
        // bars are equal.
        const auto topLeft = editor->getLocalPoint (&editor->content, juce::Point<float> (0.0f, 0.0f));
        const auto bottomRight = editor->getLocalPoint (&editor->content, juce::Point<float> (1600.0f, 900.0f));
        EXPECT_NEAR (topLeft.x, size.barX, 1e-3);
        EXPECT_NEAR (topLeft.y, size.barY, 1e-3);
        EXPECT_NEAR (bottomRight.x - topLeft.x, 1600.0f * size.scale, 1e-2);
        EXPECT_NEAR (bottomRight.y - topLeft.y, 900.0f * size.scale, 1e-2);
        EXPECT_NEAR (bottomRight.x + topLeft.x, (float) size.width, 1e-2); // equal bars left and right
        EXPECT_NEAR (bottomRight.y + topLeft.y, (float) size.height, 1e-2);
    }
    // This pins the bar width used in the 1600 x 800 row: (1600 - 1422.2) / 2 is about 88.9.
    EXPECT_NEAR ((1600.0f - 1600.0f * 800.0f / 900.0f) / 2.0f, 88.9f, 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Page model and keys

TEST_F (EditorFixture, ShowRemembersTheLastEnginePageAndCountsEveryChange)
{
    // Each of the five show calls below changes the page and adds one to generation.
    const auto start = editor->generation;
    editor->show (EditorPage::mod);
    editor->show (EditorPage::settings);
    EXPECT_EQ (editor->page, EditorPage::settings);
    // lastEnginePage holds the engine page that was left. It became mod when going from mod to
    // settings, and from cab to output it became cab.
    EXPECT_EQ (editor->lastEnginePage, EditorPage::mod);
    editor->show (EditorPage::presets); // not an engine page: the last engine page stays
    EXPECT_EQ (editor->lastEnginePage, EditorPage::mod);
    editor->show (EditorPage::cab);
    editor->show (EditorPage::output);
    EXPECT_EQ (editor->lastEnginePage, EditorPage::cab);
    EXPECT_EQ (editor->generation, start + 5);
}

TEST_F (EditorFixture, EscapeChainsBackThroughPanelsAndPages)
{
    // From MOD, Settings then Escape returns to MOD.
    editor->show (EditorPage::mod);
    editor->show (EditorPage::settings);
    // From settings, Escape returns to lastEnginePage, which is mod, and reports the key as used.
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_EQ (editor->page, EditorPage::mod);

    // From MOD, Cmd+K then Escape lands on the library, a second Escape returns to MOD.
    EXPECT_TRUE (editor->keyPressed (command ('K')));
    EXPECT_EQ (editor->page, EditorPage::tonePrompt);
    const auto before = editor->generation;
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_EQ (editor->page, EditorPage::presets);
    // The check pins the count of page changes this single Escape makes at two.
    EXPECT_EQ (editor->generation, before + 2);
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_EQ (editor->page, EditorPage::mod);

    // Escape on an engine page with nothing open is left to the host.
    EXPECT_FALSE (editor->keyPressed (escape));
    EXPECT_EQ (editor->page, EditorPage::mod);
}

TEST_F (EditorFixture, EscapeClosesTheAdvancedPanelThenTheTunerThenIsNotUsed)
{
    editor->show (EditorPage::amp);
    editor->toggleTuner();
    // Any component held in advanced counts as the open advanced panel; Escape must close it
    // before the tuner.
    editor->advanced = std::make_unique<juce::Component>();
    editor->content.addAndMakeVisible (*editor->advanced);
    ASSERT_TRUE (editor->tuner->isVisible());

    EXPECT_TRUE (editor->keyPressed (escape));
    ASSERT_NE (editor->advanced, nullptr); // hidden, not deleted
    EXPECT_FALSE (editor->advanced->isVisible());
    EXPECT_TRUE (editor->tuner->isVisible());

    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_FALSE (editor->tuner->isVisible());
    // Closing the tuner also stops the processor's pitch tracker.
    EXPECT_FALSE (processor.pitchTracker.active.load());

    EXPECT_FALSE (editor->keyPressed (escape));
    EXPECT_EQ (editor->page, EditorPage::amp);
}

// The updates panel is a card over the Settings page: Escape closes it before anything else, and
// leaving the page by any way closes it too.
TEST_F (EditorFixture, EscapeClosesTheUpdatesPanelFirstAndLeavingSettingsTakesItAway)
{
    editor->show (EditorPage::mod);
    editor->show (EditorPage::settings);
    editor->toggleTuner();
    editor->showCommerce();
    auto& panel = *editor->commercePanel;
    ASSERT_TRUE (panel.isVisible());

    // The order is the updates panel first, then the tuner, and only then the page.
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (editor->tuner->isVisible());
    EXPECT_EQ (editor->page, EditorPage::settings);
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_FALSE (editor->tuner->isVisible());
    EXPECT_EQ (editor->page, EditorPage::settings);
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_EQ (editor->page, EditorPage::mod);

    // Each way of leaving settings must hide the panel. Toggling Settings again returns to the
    // last engine page, mod, and the Escape path needs one press to close the panel and a second
    // to leave the page.
    const struct
    {
        const char* way;
        std::function<void (FenwaEditor&)> leave;
        int page;
    } ways[] {
        { "Escape", [] (FenwaEditor& e) { e.keyPressed (escape); e.keyPressed (escape); }, EditorPage::mod },
        { "Settings again", [] (FenwaEditor& e) { e.togglePage (EditorPage::settings); }, EditorPage::mod },
        { "a tab", [] (FenwaEditor& e) { e.show (EditorPage::cab); }, EditorPage::cab },
        { "the library", [] (FenwaEditor& e) { e.togglePage (EditorPage::presets); }, EditorPage::presets },
        { "Tone Prompt", [] (FenwaEditor& e) { e.keyPressed (command ('K')); }, EditorPage::tonePrompt },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.way);
        editor->show (EditorPage::mod);
        editor->show (EditorPage::settings);
        editor->showCommerce();
        way.leave (*editor);
        EXPECT_EQ (editor->page, way.page);
        EXPECT_FALSE (panel.isVisible());
    }

    // Opened again elsewhere, it is the same card.
    editor->showCommerce();
    // showCommerce reuses the existing panel instead of making a new one.
    EXPECT_EQ (editor->commercePanel.get(), &panel);
    EXPECT_TRUE (panel.isVisible());
}

TEST_F (EditorFixture, CommandKeysOpenToneSearchAndToggleTheTuner)
{
    // Cmd with k in either case opens Tone Prompt and is used. Cmd+X and a plain k or t are not
    // used and leave the amp page showing.
    const struct
    {
        juce::KeyPress key;
        bool used;
        int page;
    } keys[] {
        { command ('k'), true, EditorPage::tonePrompt },
        { command ('K'), true, EditorPage::tonePrompt },
        { command ('X'), false, EditorPage::amp },
        { juce::KeyPress ('k'), false, EditorPage::amp },
        { juce::KeyPress ('t'), false, EditorPage::amp },
    };
    for (const auto& entry : keys)
    {
        SCOPED_TRACE (entry.key.getTextDescription());
        editor->show (EditorPage::amp);
        EXPECT_EQ (editor->keyPressed (entry.key), entry.used);
        EXPECT_EQ (editor->page, entry.page);
    }
    // None of those keys creates the tuner, which does not exist until it is first toggled.
    EXPECT_EQ (editor->tuner, nullptr);

    editor->show (EditorPage::fx);
    EXPECT_TRUE (editor->keyPressed (command ('T')));
    ASSERT_NE (editor->tuner, nullptr);
    EXPECT_TRUE (editor->tuner->isVisible());
    EXPECT_EQ (editor->tuner->getParentComponent(), &editor->content);
    // The tuner's bounds are in canvas coordinates inside content.
    EXPECT_EQ (editor->tuner->getBounds(), juce::Rectangle<int> (950, 430, 440, 376));
    EXPECT_TRUE (processor.pitchTracker.active.load());
    // A lowercase t with Cmd toggles the tuner too, closing it while the FX page stays.
    EXPECT_TRUE (editor->keyPressed (command ('t')));
    EXPECT_FALSE (editor->tuner->isVisible());
    EXPECT_EQ (editor->page, EditorPage::fx);
}

// A click handler that changes the page asks for it with later(): the rebuild destroys the clicked
// button, so it must run after the handler (which still touches its button) has returned.
TEST_F (EditorFixture, PageChangeFromAClickHandlerRunsAfterTheHandlerReturns)
{
    editor->show (EditorPage::cab);
    // The button is put in widgets, so the rebuild that show triggers destroys it like any page
    // widget.
    auto owned = std::make_unique<juce::TextButton> ("MOD");
    auto* button = owned.get();
    editor->content.addAndMakeVisible (*button);
    editor->widgets.push_back (std::move (owned));

    int pageInHandler = -1;
    // The handler queues the page change and then keeps using button. If show ran at once, those
    // last two lines would touch a deleted component.
    button->onClick = [this, button, &pageInHandler] {
        editor->later ([] (FenwaEditor& e) { e.show (EditorPage::mod); });
        pageInHandler = editor->page;
        button->setToggleState (true, juce::dontSendNotification); // the button is still alive here
        button->setTooltip (button->getButtonText());
    };
    // A SafePointer becomes null once the button is deleted, which shows when the rebuild
    // happened.
    juce::Component::SafePointer<juce::Component> watch (button);

    button->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor->page == EditorPage::mod; }));
    EXPECT_EQ (pageInHandler, EditorPage::cab);
    EXPECT_EQ (watch.getComponent(), nullptr); // the rebuild did destroy it, afterwards
    // The result is cab because it is the engine page that show(EditorPage::mod) left.
    EXPECT_EQ (editor->lastEnginePage, EditorPage::cab);
}

TEST_F (EditorFixture, DeferredWorkIsDroppedWhenTheEditorIsGone)
{
    int runs = 0;
    editor->later ([&runs] (FenwaEditor&) { ++runs; });
    editor->later ([&runs] (FenwaEditor& e) { ++runs; e.show (EditorPage::fx); });
    // reopen() replaces the editor before the message loop runs, so both queued calls are dropped
    // and the new editor stays on amp.
    reopen();
    pumpMessages (30);
    EXPECT_EQ (runs, 0);
    EXPECT_EQ (editor->page, EditorPage::amp);
}

TEST_F (EditorFixture, PresetButtonTogglesTheLibraryPage)
{
    editor->show (EditorPage::output);
    // The click's page change is deferred, so pumpUntil waits for it. The second click toggles
    // back to output, the page the first click left.
    editor->presetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor->page == EditorPage::presets; }));
    editor->presetButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor->page == EditorPage::output; }));
}

// A start-up that skipped presets says so once: in the first editor that is really opened, not in
// one closed before its first message, and not again in the editors after it.
TEST (StartUpNotice, TheFirstEditorThatOpensShowsItOnce)
{
    fenwa::test::TempFolder library;
    const auto damaged = library.folder.getChildFile ("Presets").getChildFile ("damaged.json");
    damaged.getParentDirectory().createDirectory();
    // The JSON is cut off mid-string. The processor skips the file and keeps a start-up notice
    // that counts one invalid preset.
    ASSERT_TRUE (damaged.replaceWithText (R"({"schemaVersion": 1, "name": "Cut)"));
    FenwaProcessor processor (library.folder);
    const juce::String notice ("1 invalid local presets skipped");

    struct Case
    {
        const char* editor;
        bool closedAtOnce;
        const char* shown; // the alerts as "title: message", joined by "|"
    };
    // An editor destroyed before any message ran shows nothing. The first one that survives a pump
    // shows the notice, and the one after it shows nothing.
    const Case cases[] = {
        { "closed before its first message", true, "" },
        { "first opened", false, "Fenwa library: 1 invalid local presets skipped" },
        { "opened again", false, "" },
    };

    ASSERT_EQ (processor.startUpNotice, notice);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.editor);
        juce::StringArray shown;
        auto editor = std::make_unique<FenwaEditor> (processor);
        // showAlert is replaced so alerts are recorded as "title: message" instead of opening a
        // box.
        editor->showAlert = [&shown] (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) {
            shown.add (title + ": " + message);
        };
        if (c.closedAtOnce)
            editor.reset();
        pumpMessages (50);
        EXPECT_EQ (shown.joinIntoString ("|"), c.shown);
        editor.reset();
        // pumpMessages(0) drains what the destroyed editor left queued, before the next case
        // begins.
        pumpMessages (0);
    }
    // Showing the notice leaves lastError unchanged.
    EXPECT_EQ (processor.lastError, notice); // still there for whoever reads it
}

// ---------------------------------------------------------------------------------------------
// Timer

TEST_F (EditorFixture, PresetNameFollowsTheProcessorWithinATick)
{
    // A fresh library's header shows Init once the timer has run.
    ASSERT_TRUE (pumpUntil ([&] { return editor->presetButton.getButtonText() == "Init"; }));

    ASSERT_TRUE (processor.loadPreset (3));
    const auto loaded = presetNameOf (processor);
    ASSERT_NE (loaded, "Init");
    ASSERT_TRUE (pumpUntil ([&] { return editor->presetButton.getButtonText() == loaded; }));

    // A project-state restore made elsewhere reaches the header the same way.
    fenwa::test::TempFolder otherLibrary;
    FenwaProcessor other (otherLibrary.folder);
    ASSERT_TRUE (other.loadPreset (7));
    juce::MemoryBlock state;
    other.getStateInformation (state);
    // Restoring another processor's state must carry its preset name over, and the header follows
    // within a tick.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    const auto restored = presetNameOf (processor);
    ASSERT_EQ (restored, presetNameOf (other));
    ASSERT_TRUE (pumpUntil ([&] { return editor->presetButton.getButtonText() == restored; }));

    reopen();
    // A new editor reads the restored name from the processor instead of keeping a default.
    ASSERT_TRUE (pumpUntil ([&] { return editor->presetButton.getButtonText() == restored; }));
}

TEST_F (EditorFixture, TimerFollowsTheAmpFinishTheHeartAndTheFxSwitches)
{
    // The test expects the timer to set the toggle state of a widget whose icon property is
    // favorite from the loaded preset's favourite flag.
    auto heart = std::make_unique<juce::TextButton> (juce::String::charToString (0x2661));
    heart->getProperties().set ("icon", "favorite");
    auto* heartButton = heart.get();
    editor->content.addAndMakeVisible (*heartButton);
    editor->widgets.push_back (std::move (heart));

    ASSERT_TRUE (processor.loadPreset (2));
    ASSERT_TRUE (processor.toggleFavorite (processor.presets[2]["id"].toString()));
    // Setting visualAmpVariant to 2 must reach shownAmpVariant through the timer.
    processor.setValue (fenwa::param::visualAmpVariant, 2.0f);
    ASSERT_TRUE (pumpUntil ([&] { return heartButton->getToggleState() && editor->shownAmpVariant == 2; }));

    ASSERT_TRUE (processor.toggleFavorite (processor.presets[2]["id"].toString()));
    ASSERT_TRUE (pumpUntil ([&] { return ! heartButton->getToggleState(); }));

    // The FX page watches the four enable switches, also when the host changes them.
    editor->show (EditorPage::fx);
    ASSERT_TRUE (pumpUntil ([&] { return editor->fxStates[1] == processor.value (fenwa::param::chorusEnabled); }));
    const float chorusWas = processor.value (fenwa::param::chorusEnabled);
    auto* chorus = processor.parameterState.getParameter ("chorus.enabled");
    ASSERT_NE (chorus, nullptr);
    // setValueNotifyingHost takes a normalised value. Flipping it from the current state imitates
    // a host change that bypasses the editor's own buttons.
    chorus->setValueNotifyingHost (chorusWas > 0.5f ? 0.0f : 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return editor->fxStates[1] != chorusWas; }));
    EXPECT_EQ (editor->fxStates[1], processor.value (fenwa::param::chorusEnabled));
}

TEST_F (EditorFixture, NoUpdatesPanelOpensWhileNoUpdateIsAvailable)
{
    // The panel's opening on an available update needs a configured release service; the
    // processor's own service is the build's, which is not configured in tests.
    ASSERT_FALSE (processor.commerce.updateAvailable());
    // After 100 rounds of messages with no update available, the timer must not have made the
    // panel or marked an update as notified.
    pumpMessages (100);
    EXPECT_EQ (editor->commercePanel, nullptr);
    EXPECT_FALSE (editor->updateNotified);
}

TEST_F (EditorFixture, ShowCommerceMakesThePanelOnceAndBringsItUp)
{
    editor->showCommerce();
    ASSERT_NE (editor->commercePanel, nullptr);
    auto* panel = editor->commercePanel.get();
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getParentComponent(), &editor->content);
    // The panel is 640 wide at x 480, which centres it on the 1600 canvas: (1600 - 640) / 2 = 480.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (480, 145, 640, 600));
    panel->setVisible (false);
    editor->showCommerce();
    EXPECT_EQ (editor->commercePanel.get(), panel);
    EXPECT_TRUE (panel->isVisible());
    // Calling showCommerce again on a hidden panel shows it and moves it to the last child of
    // content, in front of the others.
    EXPECT_EQ (editor->content.getChildren().getLast(), static_cast<juce::Component*> (panel));
}

// ---------------------------------------------------------------------------------------------
// Artwork and painting

TEST_F (EditorFixture, EditorsShareOneArtworkSetPickedUpByTheTimer)
{
    // Artwork decodes off the message thread, and the timer copies each slot from artRequest once
    // the set is ready.
    ASSERT_TRUE (pumpUntil ([&] { return editor->artLoaded; }));
    ASSERT_NE (editor->artRequest, nullptr);
    for (int slot = 0; slot < fenwa::artworkSlots; ++slot)
        EXPECT_EQ (editor->art[(size_t) slot], (*editor->artRequest)[(size_t) slot]);

    FenwaEditor second (processor);
    // A second editor opened while a set is alive shares the same shared_ptr, so artLoaded is true
    // without waiting.
    EXPECT_TRUE (second.artLoaded); // a live set is taken at once
    EXPECT_EQ (second.artRequest, editor->artRequest);

    std::weak_ptr<const fenwa::ArtworkSet> shared = editor->artRequest;
    editor.reset();
    // The set outlives the first editor because the second still holds it, and a new editor picks
    // up that same set.
    EXPECT_FALSE (shared.expired());
    editor = std::make_unique<FenwaEditor> (processor);
    EXPECT_EQ (editor->artRequest, second.artRequest);
}

TEST_F (EditorFixture, ClosingTheLastEditorFreesTheArtwork)
{
    ASSERT_TRUE (pumpUntil ([&] { return editor->artLoaded; }));
    std::weak_ptr<const fenwa::ArtworkSet> shared = editor->artRequest;
    editor.reset();
    // Once no editor holds the set it is freed, so nothing keeps artwork alive between editors.
    EXPECT_TRUE (shared.expired());

    // Closing an editor before its artwork arrived abandons the decode cleanly.
    editor = std::make_unique<FenwaEditor> (processor);
    editor.reset();
    editor = std::make_unique<FenwaEditor> (processor);
    EXPECT_TRUE (pumpUntil ([&] { return editor->artLoaded; }));
}

TEST_F (EditorFixture, LoadArtworkNowWaitsForTheDecodeTheEditorStarted)
{
    // loadArtworkNow blocks until the decode finishes, and the result is the same set
    // requestArtwork hands out.
    reopen(); // nothing else holds a set: this editor's decode is running
    editor->loadArtworkNow();
    ASSERT_TRUE (editor->artLoaded);
    ASSERT_NE (editor->artRequest, nullptr);
    EXPECT_EQ (editor->artRequest, fenwa::requestArtwork());
    for (int slot = 0; slot < fenwa::artworkSlots; ++slot)
        EXPECT_EQ (editor->art[(size_t) slot], (*editor->artRequest)[(size_t) slot]);
}

TEST_F (EditorFixture, DrawArtCutsTheDestinationToWholeUnitsAndSkipsMissingArt)
{
    juce::Image red (juce::Image::ARGB, 10, 10, true);
    red.clear (red.getBounds(), juce::Colours::red);
    editor->art[5] = red;

    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (canvas);
        // Each number in the float destination is truncated: 2.7 becomes 2, 3.9 becomes 3, and 4.6
        // becomes 4. Only columns 2 to 5 and rows 3 to 6 get red.
        editor->drawArt (g, 5, { 0, 0, 10, 10 }, { 2.7f, 3.9f, 4.6f, 4.6f });
        editor->drawArt (g, 7, { 0, 0, 10, 10 }, { 0.0f, 0.0f, 20.0f, 20.0f });   // null image
        editor->drawArt (g, -1, { 0, 0, 10, 10 }, { 0.0f, 0.0f, 20.0f, 20.0f });  // no such slot
        // Slot 14 must leave the canvas untouched too, like the null slot and slot -1.
        editor->drawArt (g, 14, { 0, 0, 10, 10 }, { 0.0f, 0.0f, 20.0f, 20.0f });
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7; // (2, 3, 4, 4)
            EXPECT_EQ (canvas.getPixelAt (x, y).getAlpha(), inside ? 255 : 0) << x << ", " << y;
        }
}

TEST_F (EditorFixture, ExportWritesEveryPageAtThreeSizes)
{
    fenwa::test::TempFolder shots;
    const auto folder = shots.folder.getChildFile ("made");
    // An existing file is replaced, not appended to.
    folder.createDirectory();
    // A 100000-byte text file already named amp-1.png must be replaced by a real PNG, or the image
    // load below fails.
    folder.getChildFile ("amp-1.png").replaceWithText (juce::String::repeatedString ("x", 100000));

    editor->exportScreenshots (folder);

    juce::StringArray expected;
    // Nine pages at three sizes plus four extra shots make 31 files, and the count check below
    // rejects any extra file.
    for (const char* stem : { "input", "amp-1", "cab", "fx", "mod", "output", "presets", "settings", "tone-prompt" })
    {
        expected.add (juce::String (stem) + ".png");
        expected.add (juce::String (stem) + "-1120.png");
        expected.add (juce::String (stem) + "-1280.png");
    }
    expected.addArray ({ "tone-prompt-results.png", "amp-2.png", "amp-3.png", "tuner.png" });
    for (const auto& name : expected)
    {
        SCOPED_TRACE (name);
        const auto file = folder.getChildFile (name);
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid());
        const int width = name.contains ("-1120") ? 1120 : name.contains ("-1280") ? 1280 : 1600;
        EXPECT_EQ (image.getWidth(), width);
        // Every shot is 16:9 in whole pixels: 1120 gives 630, 1280 gives 720, and 1600 gives 900.
        EXPECT_EQ (image.getHeight(), width * 9 / 16);
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), expected.size());

    // These checks pin the state an export leaves behind: the amp page at 1600 wide, preset 0, amp
    // variant 2, the tuner hidden and search results shown.
    EXPECT_EQ (editor->page, EditorPage::amp);
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_TRUE (editor->artLoaded);
    EXPECT_EQ (processor.presetIndex.load(), 0);
    EXPECT_EQ (processor.ampVariant.load(), 2);
    EXPECT_FALSE (editor->tuner->isVisible());
    EXPECT_TRUE (editor->resultsShown);
    EXPECT_TRUE (editor->statusLabel.getText().endsWith (" matches. Select a preset, then Load."));
}

// The standalone window takes the keyboard focus for itself when it is activated; the editor hands
// it on so its shortcuts work without a click first.
TEST (StandaloneEditor, WindowPassesTheKeyboardFocusToTheEditor)
{
    // The test returns at once when there is no display to open a window on.
    if (! fenwa::test::runOnDisplay())
        return;

    fenwa::test::TempFolder library;
    // Setting the wrapper type before construction makes this processor a standalone one.
    // Resetting it afterwards keeps later processors from inheriting that type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    FenwaProcessor processor (library.folder);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    FenwaEditor editor (processor);

    juce::DocumentWindow window ("Ostrel Fenwa", fenwa::canvasColour, juce::DocumentWindow::allButtons);
    window.setContentNonOwned (&editor, true);
    window.setVisible (true);
    window.toFront (true);
    window.grabKeyboardFocus();
    // The check runs only if the window really took the focus; the editor must then receive it
    // without a click.
    if (juce::Component::getCurrentlyFocusedComponent() == &window)
        EXPECT_TRUE (pumpUntil ([&] { return editor.hasKeyboardFocus (false); }));
    // The editor is not owned by the window, so it is detached before both go out of scope.
    window.clearContentComponent();
}

// The interface scales ask for sizes up to 2000 x 1125; a shown window gets at most what its
// display's user area holds, frame included, still at 16:9.
TEST (StandaloneEditor, InterfaceScalesKeepTheWindowWithinItsDisplay)
{
    if (! fenwa::test::runOnDisplay())
        return;

    fenwa::test::TempFolder library;
    FenwaProcessor processor (library.folder);
    FenwaEditor editor (processor);
    juce::DocumentWindow window ("Ostrel Fenwa", fenwa::canvasColour, juce::DocumentWindow::allButtons);
    window.setContentNonOwned (&editor, true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    for (const float scale : { 1.25f, 1.0f, 0.8f })
    {
        editor.setWindowScale (scale);
        // The wanted size is the canvas times the scale; 1.25 asks for 2000 x 1125.
        const auto wanted = juce::Point<int> (juce::roundToInt (1600.0f * scale), juce::roundToInt (900.0f * scale));
        // The room is the display's user area less the window frame, measured as the window size
        // minus the editor size.
        const juce::Point<int> room (area.getWidth() - (window.getWidth() - editor.getWidth()),
                                     area.getHeight() - (window.getHeight() - editor.getHeight()));
        EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()).toString(),
                   fenwa::fitWindowSize (wanted, room).toString())
            << scale;
        EXPECT_LE (window.getWidth(), area.getWidth()) << scale;
        EXPECT_LE (window.getHeight(), area.getHeight()) << scale;
        // Comparing cross products checks 16:9 exactly in integers; for example, 1280 * 9 = 720 *
        // 16 = 11520.
        EXPECT_EQ (editor.getWidth() * 9, editor.getHeight() * 16) << scale;
    }
    window.clearContentComponent();
}
