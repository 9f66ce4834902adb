#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"

#include <chrono>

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
} // namespace

void FenwaEditor::invalidateSearch() {}
void FenwaEditor::beginSearch() {}
void FenwaEditor::updateSearchRows() {}

void FenwaEditor::takeSearchResult()
{
    if (! searchFuture.valid() || searchFuture.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
        return;
    auto result = searchFuture.get();
    findButton.setButtonText ("Find Presets");
    if (generation == runningGeneration && page == EditorPage::tonePrompt)
        acceptSearchResult (std::move (result));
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
