#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <set>
#include <vector>

namespace fenwa
{
/** A parsed description: the concepts recognised in it and what they ask of a preset. */
struct Intent
{
    /** "Parsed", "Empty", "Invalid" or "Clarification". */
    juce::String status { "Parsed" };
    /** Search-profile dimension to the mean of the values the concepts ask for. */
    std::map<juce::String, double> targets;
    std::set<juce::String> preferredBanks;
    std::set<juce::String> avoidedBanks;
    std::set<juce::String> requiredFeatures;
    std::set<juce::String> forbiddenFeatures;
    /** Canonical word set of the description. */
    std::set<juce::String> words;
    /** Concept keys ("warm+", "delay-") in the order first recognised. */
    juce::StringArray concepts;
    /** Content words that no phrase covered, in text order. */
    juce::StringArray unmatched;
    /** "feature:" and "dimension:" entries for contradictory wishes. */
    juce::StringArray conflicts;
    /** Person names mentioned in the description, as the lexicon writes them. */
    juce::StringArray artists;
    /** Share of content words covered by a phrase, 0..1, six decimals. */
    double coverage = 0.0;
};

/** One preset that qualified for a search. */
struct SearchItem
{
    int index = -1;
    juce::String id;
    juce::String name;
    int revision = 1;
    double score = 0.0;
    bool exactName = false;
    juce::StringArray reasons;
    juce::StringArray differences;
};

/** The outcome of one search. */
struct SearchResult
{
    /** "Empty", "Invalid", "Clarification", "NoMatch", "Results" or "LowConfidence"; empty before a search. */
    juce::String status;
    /** "Strong", "Related" or "Exploratory"; empty when there are no items. */
    juce::String tier;
    Intent intent;
    /** Best first, at most 20. */
    std::vector<SearchItem> items;
    /** Number of presets that qualified before the cut to 20. */
    int total = 0;
};

/** An everyday description that stands for one lexicon concept. */
struct NaturalPhrase
{
    const char* conceptId;
    const char* phrase;
};

extern const std::array<NaturalPhrase, 83> naturalPhrases;

/** Offline preset finder: recognises the tonal concepts of a description and
    ranks a preset library against them. Immutable after construction, so one
    object may be used from several threads at once. */
class ToneSearch
{
public:
    struct Phrase
    {
        juce::StringArray phraseTokens;
        /** The lexicon concept object the phrase stands for. */
        juce::var conceptEntry;
        bool natural = false;
    };

    /** Builds the search over a preset array with the embedded tone lexicon. */
    explicit ToneSearch (const juce::var& library);
    /** Builds the search over a preset array with the given lexicon JSON text. */
    ToneSearch (const juce::var& library, const juce::String& lexiconJson);
    ~ToneSearch();

    ToneSearch (const ToneSearch&) = delete;
    ToneSearch& operator= (const ToneSearch&) = delete;

    /** Folds text for comparison: lower case, no marks or compatibility forms,
        Serbian Cyrillic and Latin letters with diacritics as ASCII Latin. */
    static juce::String normalize (const juce::String& text);

    /** The longest (then alphabetically first) phrase that matches tokens from
        index on, or nullptr. With allowNatural, a phrase starting at a negation
        word must belong to an idiom concept. */
    const Phrase* match (const juce::StringArray& tokens, int index, bool allowNatural) const;

    /** Recognised concepts as "@" + id plus the remaining content words of text. */
    std::set<juce::String> canonical (const juce::String& text) const;

    Intent parse (const juce::String& text, const juce::StringArray& chips) const;

    /** view is "Installed", "Factory", "My Presets" or "Favorites"; categories,
        when not empty, limits the presets to those categories; favorites lists
        the preset ids of the "Favorites" view; chips are concept ids. */
    SearchResult search (const juce::String& text,
                         const juce::String& view,
                         const juce::StringArray& categories,
                         const juce::StringArray& favorites,
                         const juce::StringArray& chips) const;

    const std::vector<Phrase>& getPhrases() const noexcept { return phrases; }
    const juce::var& getLexicon() const noexcept { return lexicon; }
    const std::vector<std::set<juce::String>>& getPresetWords() const noexcept { return presetWords; }

private:
    std::vector<Phrase> phrases;
    juce::var lexicon;
    juce::var library;
    std::vector<std::set<juce::String>> presetWords;

    // Positions in phrases, ascending, keyed by a phrase's first token and, for
    // the natural phrases that may match loosely, by the first four characters
    // of a first token of at least five. Lets match skip phrases that cannot
    // start at a token without changing which phrase wins.
    std::map<juce::String, std::vector<size_t>> phrasesByFirstToken;
    std::map<juce::String, std::vector<size_t>> loosePhrasesByPrefix;

    // For each word of any preset's word set, the ascending indices of the presets
    // whose set holds it, so a search counts shared words without walking every set.
    std::map<juce::String, std::vector<int>> presetsByWord;
};
} // namespace fenwa
