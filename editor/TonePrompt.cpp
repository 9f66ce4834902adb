// Tone Prompt: the wait after typing, the search on its own thread and its cancellation, the pick-up
// of its result, chips, examples and "Clear".
#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"

#include <chrono>
#include <mutex>
#include <system_error>

namespace
{
juce::String searchStatus (const fenwa::SearchResult& result)
{
    if (result.status == "Clarification")
        return "Please clarify the sound. Conflicting or unsupported description.";
    if (result.status == "Invalid")
        return "Use 500 characters or fewer and at most four line breaks.";
    if (result.status == "Empty")
        return "Describe a sound to begin.";
    if (result.status == "NoMatch")
        return "No preset matches all of these requirements.";
    return result.tier + " matches. Select a preset to hear it.";
}

// "less delay" for the negated "delay-", "big room" for "big_room+".
juce::String understoodTerms (const juce::StringArray& concepts)
{
    juce::StringArray terms;
    for (const auto& key : concepts)
        terms.add ((key.endsWith ("-") ? "less " : "") + key.dropLastCharacters (1).replaceCharacter ('_', ' '));
    return "\nUnderstood: " + terms.joinIntoString (", ") + ".";
}

// Searches of closed editors, kept until they end by themselves. Closing an editor must not wait
// for its search, yet no search thread may outlive the code it runs: the keeper joins them as
// they finish, and at the latest when the program (or plug-in) is unloaded.
class RetiredSearches
{
public:
    static RetiredSearches& instance()
    {
        static RetiredSearches keeper;
        return keeper;
    }

    ~RetiredSearches() { finishAll(); }

    void keep (std::thread thread, std::future<fenwa::SearchResult> result)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        joinFinished();
        searches.push_back ({ std::move (thread), std::move (result) });
    }

    void finishAll()
    {
        std::vector<Search> all;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            all.swap (searches);
        }
        for (auto& search : all)
            search.thread.join();
    }

private:
    struct Search
    {
        std::thread thread;
        std::future<fenwa::SearchResult> result;
    };

    // A search whose result is ready has only its clean-up left: joining it is quick.
    void joinFinished()
    {
        for (auto it = searches.begin(); it != searches.end();)
            if (it->result.wait_for (std::chrono::seconds (0)) == std::future_status::ready)
            {
                it->thread.join();
                it = searches.erase (it);
            }
            else
                ++it;
    }

    std::mutex mutex;
    std::vector<Search> searches;
};

bool running (const std::future<fenwa::SearchResult>& future)
{
    return future.valid() && future.wait_for (std::chrono::seconds (0)) != std::future_status::ready;
}
} // namespace

void FenwaEditor::invalidateSearch()
{
    ++generation;
    resultsShown = false;
    loadButton.setEnabled (false);
    searchPending = page == EditorPage::tonePrompt
                    && (descriptionEditor.getText().trim().isNotEmpty() || ! selectedChips.isEmpty());
    searchDeadlineMs = juce::Time::getMillisecondCounterHiRes() + 300.0;

    // The rows belong to the library while another page is shown.
    if (page != EditorPage::tonePrompt)
        return;
    // A stale result is not listed: the rows always belong to what is being searched.
    updateSearchRows();
    statusLabel.setText (searchPending ? "Listening to your description..." : "Describe a sound to begin.",
                         juce::dontSendNotification);
}

void FenwaEditor::beginSearch()
{
    searchPending = false;
    if (running (searchFuture))
    {
        ++generation; // its result will be dropped when it arrives
        statusLabel.setText ("Cancelling search...", juce::dontSendNotification);
        return;
    }

    const auto text = descriptionEditor.getText();
    juce::StringArray chips;
    for (const auto& chip : selectedChips)
        chips.add (chip.toLowerCase());
    const auto status = toneSearch->parse (text, chips).status;
    if (status == "Empty" || status == "Invalid")
    {
        invalidateSearch();
        searchPending = false;
        statusLabel.setText (status == "Empty" ? "Describe a sound to begin."
                                               : "Use 500 characters or fewer and at most four line breaks.",
                             juce::dontSendNotification);
        return;
    }

    processorRef.promptText = text;
    runningGeneration = ++generation;
    statusLabel.setText ("Searching installed development presets...", juce::dontSendNotification);
    resultsShown = false;
    loadButton.setEnabled (false);
    findButton.setButtonText ("Cancel");

    if (searchThread.joinable())
        searchThread.join(); // its result has been delivered (it is not running), so it is ending

    // Only copies cross to the thread: the editor may be gone before the search ends.
    std::packaged_task<fenwa::SearchResult()> task (
        [search = toneSearch, text, collection = collectionBox.getText(), favorites = processorRef.favorites, chips,
         work = searchTask] {
            return work ? work (*search, text, collection, favorites, chips)
                        : search->search (text, collection, {}, favorites, chips);
        });
    searchFuture = task.get_future();
    try
    {
        // Once the result is in the future, a message takes it at once instead of on the next tick.
        searchThread = std::thread ([task = std::move (task), safe = juce::Component::SafePointer<FenwaEditor> (this)]() mutable {
            task();
            juce::MessageManager::callAsync ([safe] {
                if (auto* editor = safe.getComponent())
                    editor->takeSearchResult();
            });
        });
    }
    catch (const std::system_error&)
    {
        // The task was destroyed unrun; its future reports a broken promise, shown as a failed search.
    }
}

void FenwaEditor::updateSearchRows()
{
    rows.clear();
    if (resultsShown)
        for (size_t k = 0; k < searchResult.items.size() && (int) k < visibleResults; ++k)
            rows.push_back (searchResult.items[k].index);

    showNewRows();
}

void FenwaEditor::takeSearchResult()
{
    if (! searchFuture.valid() || searchFuture.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
        return;
    fenwa::SearchResult result;
    bool failed = false;
    try
    {
        result = searchFuture.get();
    }
    catch (...) // whatever the task threw (out of memory, no thread): the editor carries on
    {
        failed = true;
    }
    findButton.setButtonText ("Find Presets");
    if (generation != runningGeneration || page != EditorPage::tonePrompt)
        return;
    if (! failed)
    {
        acceptSearchResult (std::move (result));
        return;
    }
    searchResult = {};
    updateSearchRows();
    statusLabel.setText ("Search failed. Try again.", juce::dontSendNotification);
}

void FenwaEditor::acceptSearchResult (fenwa::SearchResult result)
{
    searchResult = std::move (result);
    resultsShown = true;
    visibleResults = 5;
    updateSearchRows();

    auto status = searchStatus (searchResult);
    if (! searchResult.intent.concepts.isEmpty() && searchResult.status != "Clarification")
        status += understoodTerms (searchResult.intent.concepts);
    statusLabel.setText (status, juce::dontSendNotification);
    repaint();
}

void FenwaEditor::clearPrompt()
{
    selectedChips.clear();
    showChipStates();
    descriptionEditor.clear();
    processorRef.promptText.clear();
    searchResult = {};
    invalidateSearch(); // also drops a running search's result
}

void FenwaEditor::useExample (const juce::String& description)
{
    selectedChips.clear();
    showChipStates();
    descriptionEditor.setText (description, true);
    processorRef.promptText = description;
    invalidateSearch(); // the box sends no change when it held this text already
}

void FenwaEditor::collectionChanged()
{
    // The box's first selection arrives after construction and changes nothing.
    if (collectionBox.getText() == searchedCollection)
        return;
    searchedCollection = collectionBox.getText();
    invalidateSearch();
}

void FenwaEditor::showChipStates()
{
    for (auto& widget : widgets)
        if (auto* button = dynamic_cast<juce::Button*> (widget.get()))
            if (const auto chip = button->getProperties()["chip"].toString(); chip.isNotEmpty())
                button->setToggleState (selectedChips.contains (chip), juce::dontSendNotification);
}

void FenwaEditor::retireSearch()
{
    if (! searchThread.joinable())
        return;
    if (running (searchFuture))
        RetiredSearches::instance().keep (std::move (searchThread), std::move (searchFuture));
    else
        searchThread.join();
}

void FenwaEditor::finishRetiredSearches() { RetiredSearches::instance().finishAll(); }
