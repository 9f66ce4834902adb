// Tone Prompt with real search threads and the editor's own timer: the wait after typing, starting
// and cancelling, results that arrive late, a search that throws, chips, examples, "Clear", the
// collection box, and closing the editor while a search runs. The search task is wrapped by a
// probe that records each search and can hold it back or make it fail.
#include "tests/editor/EditorFixture.h"
#include "tests/editor/PageRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

using fenwa::test::PageRig;
using fenwa::test::pumpMessages;

namespace
{
// Stands between the editor and its ToneSearch, so each search the editor starts passes through
// the task handed out here. Tests can then count the calls, read the text and chips each one
// carried and when it began, and stall or fail it from the test thread. One mutex guards held,
// failing and calls.
class SearchProbe
{
public:
    // One recorded search: the text and chips as the editor passed them, and the moment the task
    // began on its own thread. The time uses the same high-resolution millisecond counter the
    // tests read on the message thread, so the two can be subtracted.
    struct Call
    {
        juce::String text;
        juce::StringArray chips;
        double startMs;
    };

    // The lambda captures this, so the probe must outlive every search started through it. That is
    // why the fixture and the closing test release the probe and then call finishRetiredSearches.
    // The collection and favorites are forwarded, but the probe always passes an empty braced
    // value as search's third argument.
    FenwaEditor::SearchTask task()
    {
        return [this] (const fenwa::ToneSearch& search, const juce::String& text, const juce::String& collection,
                       const juce::StringArray& favorites, const juce::StringArray& chips) {
            // The call is recorded before the wait, so a held search is already counted. The
            // closing test relies on this: it waits for made() to reach one while the search is
            // still held.
            std::unique_lock<std::mutex> lock (mutex);
            calls.push_back ({ text, chips, juce::Time::getMillisecondCounterHiRes() });
            // Blocks this search thread while held is true, and the predicate is checked again
            // after any wakeup. The mutex is released during the wait, so hold, release, fail and
            // made stay callable from the test thread.
            released.wait (lock, [this] { return ! held; });
            // failing is read only after the wait. Turning it on while a search is held therefore
            // makes that search throw once it is released.
            if (failing)
                throw std::runtime_error ("out of memory");
            // Unlocked before the real search, so a slow search never blocks the test thread's
            // calls into the probe.
            lock.unlock();
            return search.search (text, collection, {}, favorites, chips);
        };
    }

    // Affects only searches that reach the wait after this. A search already past the wait runs
    // on.
    void hold()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        held = true;
    }

    // held is cleared under the lock and the notify comes after unlocking, so woken threads do not
    // at once block on the mutex again. notify_all wakes every held search, not just one.
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            held = false;
        }
        released.notify_all();
    }

    void fail (bool shouldFail)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        failing = shouldFail;
    }

    // Returns a copy taken under the lock, so the caller can index it while search threads keep
    // appending.
    std::vector<Call> made()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return calls;
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    bool held = false, failing = false;
    std::vector<Call> calls;
};

// Searches run on threads of their own: a longer wait than the editor tests' default.
bool pumpUntil (const std::function<bool()>& condition) { return fenwa::test::pumpUntil (condition, 5000); }

// Each test gets an editor on the Tone Prompt page whose searches go through the probe.
// Declaration order matters here. probe comes before rig, so it is built first and destroyed last,
// and e binds to the editor that rig has already built.
class TonePrompt : public ::testing::Test
{
protected:
    TonePrompt()
    {
        // Set before the page is shown, so any search the page begins already runs through the
        // probe.
        e.searchTask = probe.task();
        rig.show (EditorPage::tonePrompt);
    }

    ~TonePrompt() override
    {
        // No search may outlive the probe it runs in.
        probe.release();
        // Destroying the editor does not wait for a running search (the closing test checks this).
        // finishRetiredSearches then collects the searches the editor left behind, before the
        // probe itself is destroyed.
        rig.editor.reset();
        FenwaEditor::finishRetiredSearches();
    }

    // A user's typing: the box reports the change on the next message.
    void type (const juce::String& text) { e.descriptionEditor.setText (text, true); }

    // Sets the text without a change notification and calls the Return handler directly. This
    // skips the typing pause, so searchFuture is already valid on the caller's next line.
    void searchNow (const juce::String& text)
    {
        e.descriptionEditor.setText (text, false);
        e.descriptionEditor.onReturnKey();
    }

    // resultsShown turns true only when a result is accepted and listed. Cancelled, stale and
    // failed results leave it false, so this returns false after the five-second bound.
    bool resultsArrive() { return pumpUntil ([this] { return e.resultsShown; }); }
    // The future goes invalid once the editor has taken the search's outcome, whatever it was.
    // Tests use this where no results are expected.
    bool searchEnds() { return pumpUntil ([this] { return ! e.searchFuture.valid(); }); }

    // Matches the "chip" property the page sets on its buttons, not the button text. Returns
    // nullptr when none matches, so tests assert before dereferencing.
    juce::Button* chipButton (const juce::String& caption)
    {
        for (auto& w : e.widgets)
            if (auto* b = dynamic_cast<juce::Button*> (w.get()); b != nullptr && b->getProperties()["chip"] == caption)
                return b;
        return nullptr;
    }

    SearchProbe probe;
    PageRig rig;
    // A reference into the editor rig holds at construction. Tests that reset rig.editor must not
    // use e afterwards.
    FenwaEditor& e = *rig.editor;
};
} // namespace

TEST_F (TonePrompt, TypingSearchesOnceOnTheFirstTickAfterThePause)
{
    type ("warm clean");
    // 120 ms is shorter than the pause, so the first text's wait is cut short by the second edit
    // and only one search should start.
    pumpMessages (120);
    type ("warm clean without delay");
    const double lastChange = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (pumpUntil ([this] { return e.statusLabel.getText() == "Listening to your description..."; }));
    ASSERT_TRUE (resultsArrive());

    const auto calls = probe.made();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].text, "warm clean without delay");
    // Measured from the last edit: a search starting 350 ms after it passes both bounds, while one
    // at 290 ms would mean the pause ended early.
    EXPECT_GE (calls[0].startMs - lastChange, 300.0);
    EXPECT_LT (calls[0].startMs - lastChange, 1000.0) << "on a tick soon after the deadline";
    EXPECT_EQ (e.statusLabel.getText(), "Strong matches. Select a preset to hear it.\nUnderstood: warm, clean, less delay.");
    EXPECT_EQ (e.findButton.getButtonText(), "Find Presets");
    EXPECT_EQ (rig.processor.promptText, "warm clean without delay");
    ASSERT_FALSE (e.rows.empty());
    EXPECT_EQ (e.rows[0], e.searchResult.items[0].index);
    EXPECT_EQ (e.selectedRow, 0);
    EXPECT_TRUE (e.loadButton.isEnabled());
}

TEST_F (TonePrompt, ReturnStartsAtOnceAndFindCancels)
{
    probe.hold();
    searchNow ("warm");
    EXPECT_TRUE (e.searchFuture.valid());
    EXPECT_EQ (e.findButton.getButtonText(), "Cancel");
    EXPECT_EQ (e.statusLabel.getText(), "Searching installed development presets...");
    EXPECT_FALSE (e.loadButton.isEnabled());

    // Find is disabled at first, and the editor's timer enables it for the text in the box, so the
    // click has to wait for that tick.
    ASSERT_TRUE (pumpUntil ([this] { return e.findButton.isEnabled(); })) << "the timer enables Find for the text";
    e.findButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (e.statusLabel.getText(), "Cancelling search...");
    probe.release();
    ASSERT_TRUE (searchEnds());
    EXPECT_EQ (e.findButton.getButtonText(), "Find Presets");
    EXPECT_FALSE (e.resultsShown) << "a cancelled result is dropped";
    EXPECT_TRUE (e.rows.empty());
    // The click only marks the search cancelled while the thread is still held. When the thread
    // ends, its result is dropped and the status text is left as it was.
    EXPECT_EQ (e.statusLabel.getText(), "Cancelling search...");
    pumpMessages (500);
    EXPECT_EQ (probe.made().size(), 1u) << "nothing starts by itself after a cancel";
}

TEST_F (TonePrompt, AnEditWhileSearchingWaitsForTheOldResultAndDropsIt)
{
    probe.hold();
    searchNow ("warm");
    type ("glassy clean");
    pumpMessages (500);
    // The edit during the held search does not start a second thread. The second call is counted
    // only after release, and its result is checked against the parse of the new text's concepts.
    EXPECT_EQ (probe.made().size(), 1u) << "held back while the old search is out";
    probe.release();
    ASSERT_TRUE (resultsArrive());
    const auto calls = probe.made();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[1].text, "glassy clean");
    EXPECT_EQ (e.searchResult.intent.concepts, e.toneSearch->parse ("glassy clean", {}).concepts) << "the new text's result";
    EXPECT_NE (e.searchResult.intent.concepts, e.toneSearch->parse ("warm", {}).concepts);
}

TEST_F (TonePrompt, AResultForAnotherPageIsDroppedAndComingBackSearchesAgain)
{
    probe.hold();
    searchNow ("warm");
    e.show (EditorPage::presets);
    probe.release();
    ASSERT_TRUE (searchEnds());
    EXPECT_FALSE (e.resultsShown);
    // The presets page's own list, at least 84 rows, must survive a Tone Prompt result arriving
    // late.
    EXPECT_GE (e.rows.size(), 84u) << "the library's rows are untouched";

    e.show (EditorPage::tonePrompt);
    EXPECT_EQ (e.descriptionEditor.getText(), "warm");
    ASSERT_TRUE (resultsArrive());
    EXPECT_EQ (probe.made().size(), 2u);
}

TEST_F (TonePrompt, ASearchThatThrowsIsReportedAndTheNextOneWorks)
{
    probe.fail (true);
    searchNow ("warm");
    ASSERT_TRUE (searchEnds());
    EXPECT_EQ (e.statusLabel.getText(), "Search failed. Try again.");
    EXPECT_EQ (e.findButton.getButtonText(), "Find Presets");
    EXPECT_FALSE (e.resultsShown);
    EXPECT_TRUE (e.rows.empty());
    EXPECT_FALSE (e.loadButton.isEnabled());

    probe.fail (false);
    e.descriptionEditor.onReturnKey();
    ASSERT_TRUE (resultsArrive());
    EXPECT_FALSE (e.rows.empty());
}

TEST_F (TonePrompt, DescriptionsThatCannotBeSearchedStartNoThread)
{
    // One character past the limit. No thread starts, yet Find stays enabled and the count label
    // shows "501 / 500".
    const juce::String tooLong = juce::String::repeatedString ("a", 501);
    searchNow (tooLong);
    EXPECT_FALSE (e.searchFuture.valid());
    EXPECT_EQ (e.statusLabel.getText(), "Use 500 characters or fewer and at most four line breaks.");
    EXPECT_TRUE (pumpUntil ([this] { return e.countLabel.getText() == "501 / 500"; }));
    EXPECT_TRUE (e.findButton.isEnabled());

    // Whitespace alone counts as no description: Find is disabled and nothing is searched.
    type ("   ");
    pumpMessages (500);
    EXPECT_EQ (e.statusLabel.getText(), "Describe a sound to begin.");
    EXPECT_FALSE (e.findButton.isEnabled());
    EXPECT_TRUE (probe.made().empty());
}

TEST_F (TonePrompt, EveryKindOfAnswerHasItsStatusText)
{
    const struct
    {
        const char* description;
        const char* collection;
        const char* status;
        bool rows;
    } cases[] {
        { "xyzzy", "Installed", "Please clarify the sound. Conflicting or unsupported description.", false },
        { "dry with reverb", "Installed", "Please clarify the sound. Conflicting or unsupported description.", false },
        { "delay", "My Presets", "No preset matches all of these requirements.\nUnderstood: delay.", false },
        { "warm clean", "Installed", "Strong matches. Select a preset to hear it.\nUnderstood: warm, clean.", true },
    };
    for (const auto& c : cases)
    {
        // Synchronous notification, so the box's handler runs before the search, and the search
        // uses the chosen collection.
        e.collectionBox.setText (c.collection, juce::sendNotificationSync);
        ASSERT_EQ (e.collectionBox.getText(), c.collection);
        searchNow (c.description);
        ASSERT_TRUE (resultsArrive()) << c.description;
        EXPECT_EQ (e.statusLabel.getText(), c.status) << c.description;
        EXPECT_EQ (! e.rows.empty(), c.rows) << c.description;
        EXPECT_EQ (e.loadButton.isEnabled(), c.rows) << c.description;
    }

    // A rebuild of the page keeps the rows and says they are an earlier search's; after "Clear" the
    // empty description asks for one.
    rig.show (EditorPage::tonePrompt);
    EXPECT_EQ (e.statusLabel.getText(), "Previous search results. Select a preset, then Load.");
    EXPECT_FALSE (e.rows.empty());
    e.clearPrompt();
    rig.show (EditorPage::tonePrompt);
    EXPECT_EQ (e.statusLabel.getText(), "Describe a sound to begin.");
    EXPECT_TRUE (e.rows.empty());
}

TEST_F (TonePrompt, ShowMoreGrowsByFiveUpToTheItemsReturned)
{
    searchNow ("warm");
    ASSERT_TRUE (resultsArrive());
    const size_t items = e.searchResult.items.size();
    ASSERT_GT (items, 10u);
    EXPECT_EQ (e.rows.size(), std::min<size_t> (5, items));
    for (const size_t expected : { 10u, 15u, 20u, 20u })
    {
        ASSERT_TRUE (rig.click ("Show More"));
        EXPECT_EQ (e.rows.size(), std::min (expected, items));
        EXPECT_EQ (e.selectedRow, 0);
    }
}

TEST_F (TonePrompt, ChipsRowsAndStatusStayInStep)
{
    ASSERT_TRUE (rig.click ("Warm"));
    EXPECT_EQ (e.selectedChips, juce::StringArray { "Warm" });
    ASSERT_NE (chipButton ("Warm"), nullptr);
    EXPECT_TRUE (chipButton ("Warm")->getToggleState());
    EXPECT_TRUE (pumpUntil ([this] { return e.findButton.isEnabled(); })) << "a chip alone is something to search";
    ASSERT_TRUE (resultsArrive());
    ASSERT_EQ (probe.made().size(), 1u);
    // The chip's caption "Warm" reaches the search task in lower case.
    EXPECT_EQ (probe.made()[0].chips, juce::StringArray { "warm" });
    ASSERT_FALSE (e.rows.empty());

    // Switched off: the rows of the chip's result go at once, not refilled by the rebuild.
    ASSERT_TRUE (rig.click ("Warm"));
    EXPECT_TRUE (e.selectedChips.isEmpty());
    EXPECT_FALSE (chipButton ("Warm")->getToggleState());
    EXPECT_FALSE (e.resultsShown);
    EXPECT_TRUE (e.rows.empty());
    EXPECT_EQ (e.selectedRow, -1);
    EXPECT_FALSE (e.loadButton.isEnabled());
    pumpMessages (500);
    EXPECT_EQ (probe.made().size(), 1u);

    // On again with text: the next result follows both.
    type ("clean");
    // Typing plus a new chip gives a search carrying both the text and the chip "lead".
    ASSERT_TRUE (rig.click ("Lead"));
    ASSERT_TRUE (resultsArrive());
    EXPECT_EQ (probe.made().back().chips, juce::StringArray { "lead" });
    EXPECT_EQ (probe.made().back().text, "clean");
}

TEST_F (TonePrompt, ExamplesSwitchTheChipsOffAndSearchTheirText)
{
    ASSERT_TRUE (rig.click ("Ambient"));
    type ("warm");
    ASSERT_TRUE (resultsArrive());
    ASSERT_TRUE (chipButton ("Ambient")->getToggleState());

    ASSERT_TRUE (rig.click ("Chords that stay clear"));
    EXPECT_TRUE (e.selectedChips.isEmpty());
    EXPECT_FALSE (chipButton ("Ambient")->getToggleState());
    EXPECT_TRUE (e.rows.empty()) << "the old result is not listed for the new text";
    EXPECT_EQ (e.descriptionEditor.getText(),
               "I want to hear each note in a chord, with just a little room around the guitar and no delay.");
    ASSERT_TRUE (resultsArrive());
    EXPECT_TRUE (e.statusLabel.getText().endsWith ("\nUnderstood: articulate, soft ambience, less delay."));
    const auto searches = probe.made().size();

    // The same example again, with a chip on: the box sends no change, the search follows anyway.
    ASSERT_TRUE (rig.click ("Wide"));
    ASSERT_TRUE (resultsArrive());
    ASSERT_TRUE (rig.click ("Chords that stay clear"));
    EXPECT_FALSE (chipButton ("Wide")->getToggleState());
    EXPECT_TRUE (e.rows.empty());
    ASSERT_TRUE (resultsArrive());
    EXPECT_EQ (probe.made().size(), searches + 2);
    EXPECT_TRUE (probe.made().back().chips.isEmpty());
}

TEST_F (TonePrompt, ClearEmptiesEverythingAndDropsARunningSearch)
{
    ASSERT_TRUE (rig.click ("Clean"));
    type ("warm");
    ASSERT_TRUE (resultsArrive());

    ASSERT_TRUE (rig.click ("Clear"));
    EXPECT_TRUE (e.selectedChips.isEmpty());
    EXPECT_FALSE (chipButton ("Clean")->getToggleState());
    EXPECT_EQ (e.descriptionEditor.getText(), "");
    EXPECT_EQ (rig.processor.promptText, "");
    EXPECT_FALSE (e.resultsShown);
    EXPECT_TRUE (e.searchResult.items.empty());
    EXPECT_TRUE (e.rows.empty());
    EXPECT_FALSE (e.loadButton.isEnabled());
    EXPECT_EQ (e.statusLabel.getText(), "Describe a sound to begin.");

    // One more search, and "Clear" starts none. (How many searches the chip and the typing above
    // started depends on how the machine paced their messages around the pause.)
    const auto searchesBefore = probe.made().size();
    // With the search held, Clear must drop its result. Exactly one search is added, and none
    // starts during the following 400 ms.
    probe.hold();
    searchNow ("glassy");
    ASSERT_TRUE (rig.click ("Clear"));
    probe.release();
    ASSERT_TRUE (searchEnds());
    pumpMessages (400);
    EXPECT_FALSE (e.resultsShown);
    EXPECT_TRUE (e.rows.empty());
    EXPECT_EQ (e.findButton.getButtonText(), "Find Presets");
    EXPECT_EQ (probe.made().size(), searchesBefore + 1);
}

TEST_F (TonePrompt, PromptTextSurvivesClosingAndReopeningTheEditor)
{
    type ("glassy clean");
    pumpMessages (20);
    EXPECT_EQ (rig.processor.promptText, "glassy clean");
    probe.release();
    // The prompt text lives in the processor, so destroying the editor keeps it. The reopened
    // editor shows the text, marks a search pending and lists its result.
    rig.editor.reset();
    FenwaEditor::finishRetiredSearches();

    rig.editor = std::make_unique<FenwaEditor> (rig.processor);
    auto& reopened = *rig.editor;
    reopened.searchTask = probe.task();
    reopened.show (EditorPage::tonePrompt);
    EXPECT_EQ (reopened.descriptionEditor.getText(), "glassy clean");
    EXPECT_TRUE (reopened.searchPending);
    ASSERT_TRUE (pumpUntil ([&] { return reopened.resultsShown; }));
}

// No probe here: the result is set by hand, before the collection box's first posted change has
// been handled.
TEST (TonePromptCollection, TheBoxsFirstChangeKeepsAShownResult)
{
    PageRig rig;
    auto& e = *rig.editor;
    // As exportScreenshots does, before the box's first (posted) change has arrived.
    e.show (EditorPage::tonePrompt);
    e.descriptionEditor.setText ("topao cist bez delaya", false);
    e.searchResult = e.toneSearch->search ("topao cist bez delaya", "Installed", {}, {}, {});
    e.resultsShown = true;
    e.updateSearchRows();
    ASSERT_FALSE (e.rows.empty());

    // After the first posted change arrives, the hand-set result must still be shown.
    pumpMessages (100);
    EXPECT_TRUE (e.resultsShown);
    EXPECT_FALSE (e.rows.empty());

    // A real change of collection does make the result stale.
    e.collectionBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (e.resultsShown);
    EXPECT_TRUE (e.rows.empty());
    EXPECT_TRUE (e.searchPending);
}

TEST (TonePromptClosing, ClosingMidSearchWaitsForNothingAndTheSearchEndsAlone)
{
    // Declared outside the rig's scope, so the probe outlives the editor, as the held search
    // needs.
    SearchProbe probe;
    {
        PageRig rig;
        auto& e = *rig.editor;
        e.searchTask = probe.task();
        rig.show (EditorPage::tonePrompt);
        probe.hold();
        e.descriptionEditor.setText ("warm", false);
        // Called directly, so the search starts without the typing pause or the Return handler.
        e.beginSearch();
        ASSERT_TRUE (pumpUntil ([&] { return probe.made().size() == 1; }));

        const double before = juce::Time::getMillisecondCounterHiRes();
        rig.editor.reset();
        // The search is held until after the editor is gone: an editor that joined it would never
        // get here. The bound only turns such a hang into a failure on a loaded machine.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 5000.0) << "the message thread is not held";
    }
    probe.release();
    FenwaEditor::finishRetiredSearches();
    // After release, the held search completed alone. Closing the editor started no other search.
    EXPECT_EQ (probe.made().size(), 1u);
}
