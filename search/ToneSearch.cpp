/*
 * Matches free-text tone descriptions against a preset library using a JSON lexicon of concepts.
 * The constructor turns each concept's aliases and the built-in natural phrases into one phrase
 * table, sorted longest first and indexed by first token and by prefix. It then reduces every
 * preset's name, description and tags to a canonical word set with an inverted index. parse reads
 * a description plus chips into an Intent: signed concepts under a negation scope, averaged
 * dimension targets, bank and feature wishes, conflicts, coverage and artist mentions. search
 * filters presets by view, category, banks and feature flags, scores the rest from profile
 * distance, bank match and word overlap, then ranks them, assigns a tier and returns at most 20
 * items with reasons.
 */
#include "search/ToneSearch.h"

#include "BinaryData.h"
#include "search/TextFolding.h"

#include <algorithm>
#include <cmath>

namespace fenwa
{
// The constructor looks up each row's concept id in the lexicon and skips rows whose concept is
// missing or whose phrase yields no tokens. Rows with three or more tokens may match loosely.
const std::array<NaturalPhrase, 83> naturalPhrases { {
    { "clean", "da se cuje svaki ton" },
    { "clean", "bez ikakvog izoblicenja" },
    { "clean", "kao gitara direktno u pojacalo" },
    { "clean", "no breakup at all" },
    { "clean", "without any distortion" },
    { "clean", "clear undistorted guitar" },
    { "crunch", "kad udarim jace da zarezi" },
    { "crunch", "malo prljavo kad pojacam trzaj" },
    { "crunch", "breaks up when i dig in" },
    { "crunch", "gentle grit when picked harder" },
    { "expressive", "da reaguje na jacinu trzaja" },
    { "expressive", "da prati jacinu sviranja" },
    { "expressive", "responds to how hard i pick" },
    { "expressive", "follows the strength of my picking" },
    { "articulate", "da akordi ostanu razgovetni" },
    { "articulate", "da se note ne stapaju" },
    { "articulate", "svaka nota da se jasno cuje" },
    { "articulate", "chords stay clear and separated" },
    { "articulate", "hear each note in a chord" },
    { "articulate", "notes do not blur together" },
    { "sustain", "da ton dugo traje" },
    { "sustain", "note da nastave da zvone" },
    { "sustain", "notes keep ringing for a long time" },
    { "sustain", "let the notes sing and hang" },
    { "ambient", "kao da sviram u velikoj sali" },
    { "ambient", "kao da gitara lebdi u prostoru" },
    { "ambient", "dug rep iza svake note" },
    { "ambient", "akordi da lebde u pozadini" },
    { "ambient", "like playing in a huge hall" },
    { "ambient", "chords floating in the background" },
    { "ambient", "long spacious tails behind the notes" },
    { "ambient", "a cloud of sound around the guitar" },
    { "soft_ambience", "samo malo prostora oko gitare" },
    { "soft_ambience", "tek malo odjeka" },
    { "soft_ambience", "just a little room around the guitar" },
    { "soft_ambience", "a subtle sense of space" },
    { "warm", "mekano bez ostrih visokih" },
    { "warm", "zaobljen i prijatan zvuk" },
    { "warm", "soft rounded top end" },
    { "warm", "smooth and mellow guitar" },
    { "dark", "da ne para usi" },
    { "dark", "bez piskavih visokih" },
    { "dark", "no piercing high frequencies" },
    { "dark", "take the sharp edge off" },
    { "bright", "zvonko kao staklo" },
    { "bright", "sparkling glassy top end" },
    { "body", "deblji i puniji zvuk" },
    { "body", "full rich low mids" },
    { "tight", "bas da ne bude muljav" },
    { "tight", "kratak i precizan napad" },
    { "tight", "low end stays controlled" },
    { "tight", "palm muted notes stop quickly" },
    { "wide", "da ispuni ceo stereo prostor" },
    { "wide", "sirina sa obe strane" },
    { "wide", "fills the whole stereo field" },
    { "wide", "spread across both speakers" },
    { "dry", "bez prostora i odjeka" },
    { "dry", "kao da je mikrofon sasvim blizu" },
    { "dry", "right in front of the listener" },
    { "dry", "close and intimate with no ambience" },
    { "delay", "ponavljanja" },
    { "delay", "ponavljanje nota" },
    { "delay", "echo repeats" },
    { "reverb", "odjek prostorije" },
    { "reverb", "room reflections" },
    { "chorus", "blago razglasene kopije gitare" },
    { "chorus", "slightly detuned layers of guitar" },
    { "tremolo", "glasnoca da pulsira" },
    { "tremolo", "volume pulses up and down" },
    { "motion", "da se zvuk lagano pomera" },
    { "motion", "gently moves from side to side" },
    { "lead", "solo da izadje ispred benda" },
    { "lead", "melodija da peva iznad svega" },
    { "lead", "a solo that cuts through the band" },
    { "lead", "a singing melody above the mix" },
    { "rhythm", "za rifove i ritam gitaru" },
    { "rhythm", "za pratnju pevanju" },
    { "rhythm", "rhythm guitar behind a singer" },
    { "rhythm", "steady backing chords under vocals" },
    { "high_gain", "tezak agresivan metal rif" },
    { "high_gain", "heavy aggressive metal riffs" },
    { "fingerstyle", "nezno prebiranje po zicama" },
    { "fingerstyle", "delicate plucked arpeggios" },
} };

namespace
{
// Description limits: longer texts are refused rather than searched.
constexpr int maxDescriptionCharacters = 500;
constexpr int maxDescriptionLineFeeds = 4;

// Score shares and thresholds of the ranking.
constexpr double profileShare = 0.7;
constexpr double bankShare = 0.2;
constexpr double textShare = 0.1;
// Used when no dimension, preferred bank or text is weighed, so maxScore stays 0; since 0.75 is
// above keepThreshold, every preset that passes the filters is then kept.
constexpr double scoreWhenNothingWeighed = 0.75;
// Presets whose final score falls below this are dropped, though they still count toward anyText.
constexpr double keepThreshold = 0.35;
// A dimension within 0.25 of its target is listed as a reason; a larger difference is listed as a
// difference.
constexpr double dimensionCloseness = 0.25;
constexpr double dimensionConflictSpread = 0.65;
constexpr double strongTierScore = 0.7;
constexpr double relatedTierScore = 0.5;
// Coverage below this demotes a Strong tier to Related and makes the status LowConfidence.
constexpr double coverageThreshold = 0.35;
constexpr size_t maxItems = 20;

// Loose matching of natural phrases: words of at least this length that share
// their first looseMatchPrefix characters count as equal.
constexpr int looseMatchMinLength = 5;
// For example, "ringing" and "rings" are both at least five characters long and share "ring", so
// they count as equal.
constexpr int looseMatchPrefix = 4;
constexpr int looseMatchMinPhraseTokens = 3;

// Keys read from the lexicon's concept entries.
const juce::Identifier conceptsKey { "concepts" };
const juce::Identifier artistsKey { "unsupportedArtistReferences" };
const juce::Identifier idKey { "id" };
const juce::Identifier aliasesKey { "aliases" };
const juce::Identifier targetsKey { "targets" };
const juce::Identifier banksKey { "banks" };
const juce::Identifier requiresKey { "requires" };
const juce::Identifier forbidsKey { "forbids" };
const juce::Identifier idiomKey { "idiom" };

// Keys read from each preset record in the library.
const juce::Identifier nameKey { "name" };
const juce::Identifier descriptionKey { "description" };
const juce::Identifier tagsKey { "tags" };
const juce::Identifier searchAvailableKey { "searchAvailable" };
const juce::Identifier sourceKey { "source" };
const juce::Identifier categoryKey { "category" };
const juce::Identifier bankCodeKey { "bankCode" };
const juce::Identifier featureFlagsKey { "featureFlags" };
const juce::Identifier searchProfileKey { "searchProfile" };
const juce::Identifier presetRevisionKey { "presetRevision" };

// Rounds to six decimal places: 2.0 / 3.0 gives 0.666667.
double round6 (double x)
{
    return std::round (x * 1000000.0) / 1000000.0;
}

// Weights of each dimension in the profile distance; a dimension not named here weighs 1.0.
double dimensionWeight (const juce::String& dimension)
{
    if (dimension == "gain")
        return 2.0;
    if (dimension == "space")
        return 1.5;
    if (dimension == "width" || dimension == "attack" || dimension == "tightness")
        return 1.25;
    return 1.0;
}

// The only views search accepts; any other view makes the result Invalid.
bool isCollection (const juce::String& view)
{
    return view == "Installed" || view == "Factory" || view == "My Presets" || view == "Favorites";
}

// A value that is not an array yields a shared empty array, so callers can loop without checking.
const juce::Array<juce::var>& arrayOf (const juce::var& value)
{
    static const juce::Array<juce::var> none;
    const auto* array = value.getArray();
    return array != nullptr ? *array : none;
}

// The first concept of the lexicon with this id, or nullptr.
const juce::var* findConcept (const juce::Array<juce::var>& concepts, const juce::String& id)
{
    for (const auto& conceptEntry : concepts)
        if (conceptEntry[idKey].toString() == id)
            return &conceptEntry;
    return nullptr;
}

juce::String joined (const juce::StringArray& tokens)
{
    return tokens.joinIntoString (" ");
}

bool looselyEqual (const juce::String& a, const juce::String& b)
{
    return a.length() >= looseMatchMinLength && b.length() >= looseMatchMinLength
           && a.substring (0, looseMatchPrefix) == b.substring (0, looseMatchPrefix);
}

// Callers must ensure index + phrase length <= tokens.size(), as match does. Every phrase token
// must equal its input token, or be loosely equal when the phrase is natural with three or more
// tokens.
bool phraseMatchesAt (const ToneSearch::Phrase& phrase, const juce::StringArray& tokens, int index)
{
    const bool loose = phrase.natural && phrase.phraseTokens.size() >= looseMatchMinPhraseTokens;
    for (int j = 0; j < phrase.phraseTokens.size(); ++j)
    {
        const auto& wanted = phrase.phraseTokens.getReference (j);
        const auto& given = tokens.getReference (index + j);
        if (given != wanted && ! (loose && looselyEqual (given, wanted)))
            return false;
    }
    return true;
}

// One search-profile dimension of the intent, with everything the per-preset
// loop needs already looked up.
struct WantedDimension
{
    juce::String name;
    juce::Identifier key;
    double target;
    double weight;
};

// index is the preset's position in the library; id and index break ties in the ranking.
struct ScoredPreset
{
    int index;
    double score;
    bool exactName;
    juce::String id;
};
} // namespace

// Uses the lexicon embedded in the binary data.
ToneSearch::ToneSearch (const juce::var& libraryToSearch)
    : ToneSearch (libraryToSearch,
                  juce::String::fromUTF8 (BinaryData::tone_lexicon_json, BinaryData::tone_lexicon_jsonSize))
{
}

// If the JSON does not parse, the lexicon has no concepts: no alias phrases are built, and every
// natural phrase is skipped because its concept is not found.
ToneSearch::ToneSearch (const juce::var& libraryToSearch, const juce::String& lexiconJson)
    : lexicon (juce::JSON::parse (lexiconJson)), library (libraryToSearch)
{
    const auto& concepts = arrayOf (lexicon[conceptsKey]);

    // Alias phrases are exact-only (natural is false), and any idiom flag they have comes from the
    // lexicon entry itself.
    for (const auto& conceptEntry : concepts)
        for (const auto& alias : arrayOf (conceptEntry[aliasesKey]))
            if (auto aliasTokens = folding::tokens (alias.toString()); ! aliasTokens.isEmpty())
                phrases.push_back ({ std::move (aliasTokens), conceptEntry, false });

    for (const auto& row : naturalPhrases)
    {
        const auto* conceptEntry = findConcept (concepts, row.conceptId);
        if (conceptEntry == nullptr)
            continue;

        auto phraseTokens = folding::tokens (row.phrase);
        if (phraseTokens.isEmpty())
            continue;

        // The copy carries its own idiom flag: a natural phrase that opens with a
        // negation word ("no breakup at all") must not negate itself.
        auto copy = conceptEntry->clone();
        // Setting the flag on the copy leaves the lexicon's own entry unchanged.
        if (auto* object = copy.getDynamicObject())
            object->setProperty (idiomKey, folding::isNegationWord (phraseTokens[0]));
        phrases.push_back ({ std::move (phraseTokens), copy, true });
    }

    // Longest first, so that the first phrase that matches at a position is the
    // longest one there.
    std::sort (phrases.begin(), phrases.end(), [] (const Phrase& a, const Phrase& b)
               {
                   if (a.phraseTokens.size() != b.phraseTokens.size())
                       return a.phraseTokens.size() > b.phraseTokens.size();
                   const auto textA = joined (a.phraseTokens);
                   const auto textB = joined (b.phraseTokens);
                   if (textA != textB)
                       return textA < textB;
                   return a.conceptEntry[idKey].toString() < b.conceptEntry[idKey].toString();
               });

    // Indexes are pushed in ascending order, which is what the merge in match relies on.
    for (size_t i = 0; i < phrases.size(); ++i)
    {
        const auto& first = phrases[i].phraseTokens.getReference (0);
        phrasesByFirstToken[first].push_back (i);
        // The same conditions as looselyEqual applied to the first token, so only phrases that
        // could match loosely are indexed by their four-character prefix.
        if (phrases[i].natural && phrases[i].phraseTokens.size() >= looseMatchMinPhraseTokens
            && first.length() >= looseMatchMinLength)
            loosePhrasesByPrefix[first.substring (0, looseMatchPrefix)].push_back (i);
    }

    // presetWords[k] belongs to library position k, including entries that are not objects.
    // presetsByWord maps each word to the ascending positions of the presets that hold it.
    const auto& presets = arrayOf (library);
    presetWords.reserve (static_cast<size_t> (presets.size()));
    for (const auto& preset : presets)
    {
        auto text = preset[nameKey].toString() + " " + preset[descriptionKey].toString();
        for (const auto& tag : arrayOf (preset[tagsKey]))
            if (tag.isString())
                text << " " << tag.toString();
        // canonical calls match, so the phrase tables must be complete before this loop runs.
        presetWords.push_back (canonical (text));
    }

    for (size_t k = 0; k < presetWords.size(); ++k)
        for (const auto& word : presetWords[k])
            presetsByWord[word].push_back (static_cast<int> (k));
}

ToneSearch::~ToneSearch() = default;

// Returns the first, and therefore longest, phrase that matches at index, or nullptr. With
// allowNatural false, as canonical uses it, only exact alias phrases are tried.
const ToneSearch::Phrase* ToneSearch::match (const juce::StringArray& tokens, int index, bool allowNatural) const
{
    if (index < 0 || index >= tokens.size())
        return nullptr;

    const auto& first = tokens.getReference (index);
    static const std::vector<size_t> none;
    const auto exact = phrasesByFirstToken.find (first);
    const auto& exactCandidates = exact != phrasesByFirstToken.end() ? exact->second : none;
    const std::vector<size_t>* looseCandidates = &none;
    if (allowNatural && first.length() >= looseMatchMinLength)
        if (const auto loose = loosePhrasesByPrefix.find (first.substring (0, looseMatchPrefix));
            loose != loosePhrasesByPrefix.end())
            looseCandidates = &loose->second;

    // At a negation word only idiom phrases may match. "no breakup at all" is taken whole, while
    // in "no reverb" the word "no" is left for parse to open a negation scope.
    const bool negationAtStart = allowNatural && folding::isNegationWord (first);

    // Both candidate lists are ascending positions in phrases: walking them
    // merged visits the candidates in the same order as a scan of all phrases.
    auto e = exactCandidates.begin();
    auto l = looseCandidates->begin();
    // When the same position is in both lists it is visited once.
    while (e != exactCandidates.end() || l != looseCandidates->end())
    {
        size_t position;
        if (l == looseCandidates->end() || (e != exactCandidates.end() && *e <= *l))
        {
            position = *e++;
            if (l != looseCandidates->end() && *l == position)
                ++l;
        }
        else
        {
            position = *l++;
        }

        const auto& phrase = phrases[position];
        if (phrase.natural && ! allowNatural)
            continue;
        // A phrase longer than the remaining tokens cannot match and would read past the end.
        if (index + phrase.phraseTokens.size() > tokens.size())
            continue;
        if (negationAtStart && ! static_cast<bool> (phrase.conceptEntry[idiomKey]))
            continue;
        if (phraseMatchesAt (phrase, tokens, index))
            return &phrase;
    }
    return nullptr;
}

// Walks the tokens greedily from left to right. A matched alias phrase becomes "@" plus its
// concept id and consumes its tokens; otherwise only content words are kept. If "clean" were an
// alias of concept clean, "Clean amp" would give {"@clean", "amp"}.
std::set<juce::String> ToneSearch::canonical (const juce::String& text) const
{
    const auto t = folding::tokens (text);
    std::set<juce::String> result;
    for (int i = 0; i < t.size();)
    {
        if (const auto* phrase = match (t, i, false))
        {
            result.insert ("@" + phrase->conceptEntry[idKey].toString());
            i += phrase->phraseTokens.size();
        }
        else
        {
            if (folding::contentWord (t[i]))
                result.insert (t[i]);
            ++i;
        }
    }
    return result;
}

// Returns at the first failure with status Invalid (too long, too many line feeds, unknown chip)
// or Empty. Otherwise it keeps the status Intent starts with, unless a conflict makes it
// Clarification.
Intent ToneSearch::parse (const juce::String& description, const juce::StringArray& chips) const
{
    const auto text = folding::wellFormed (description);
    Intent intent;

    // Counting stops one past each limit, so a huge text costs no more than a short one.
    int characters = 0;
    int lineFeeds = 0;
    // Stops at 501 characters, so a text of any greater length still costs 501 steps and fails the
    // check.
    for (auto p = text.getCharPointer(); ! p.isEmpty() && characters <= maxDescriptionCharacters;)
    {
        if (p.getAndAdvance() == '\n')
            ++lineFeeds;
        ++characters;
    }
    if (characters > maxDescriptionCharacters || lineFeeds > maxDescriptionLineFeeds)
    {
        intent.status = "Invalid";
        return intent;
    }

    if (text.trim().isEmpty() && chips.isEmpty())
    {
        intent.status = "Empty";
        return intent;
    }

    // Each chip must be a concept id. Its first alias is appended to the text, so chips are
    // matched like typed words.
    auto full = text;
    for (const auto& chip : chips)
    {
        const auto* conceptEntry = findConcept (arrayOf (lexicon[conceptsKey]), chip);
        if (conceptEntry == nullptr)
        {
            intent.status = "Invalid";
            return intent;
        }
        full << " " << arrayOf ((*conceptEntry)[aliasesKey])[0].toString();
    }

    const auto t = folding::tokens (full);
    std::vector<bool> covered (static_cast<size_t> (t.size()), false);
    std::set<juce::String> seenKeys;
    std::map<juce::String, std::vector<double>> dimensionValues;
    // The negation scope opens at a negation word and closes at a punctuation token or a reset
    // word; unmatched words and matched phrases leave it open. If reverb and delay were aliases,
    // "no reverb or delay" would negate both, while "no reverb, delay" would negate only reverb.
    bool negate = false;

    for (int i = 0; i < t.size();)
    {
        const auto& token = t.getReference (i);
        if (! folding::isWordToken (token))
        {
            negate = false;
            ++i;
            continue;
        }

        const auto* phrase = match (t, i, true);
        if (phrase == nullptr)
        {
            if (folding::isNegationWord (token))
                negate = true;
            else
                negate = negate && ! folding::isResetWord (token);
            ++i;
            continue;
        }

        const auto& conceptEntry = phrase->conceptEntry;
        const bool negated = negate && ! static_cast<bool> (conceptEntry[idiomKey]);
        // A key is the concept id plus a sign, for example "warm+" or "warm-", so both signs of
        // one concept can be present.
        const auto key = conceptEntry[idKey].toString() + (negated ? "-" : "+");
        const int length = phrase->phraseTokens.size();
        std::fill (covered.begin() + i, covered.begin() + i + length, true);

        // A repeated key adds nothing more, but it still marks its tokens as covered.
        if (seenKeys.insert (key).second)
        {
            intent.concepts.add (key);

            if (auto* targets = conceptEntry[targetsKey].getDynamicObject())
                for (const auto& target : targets->getProperties())
                {
                    const auto value = static_cast<double> (target.value);
                    // A negated concept mirrors each target: 0.8 becomes 0.2.
                    dimensionValues[target.name.toString()].push_back (negated ? 1.0 - value : value);
                }
            // Negation swaps each pair: preferred banks become avoided, and required and forbidden
            // features trade places.
            for (const auto& bank : arrayOf (conceptEntry[banksKey]))
                (negated ? intent.avoidedBanks : intent.preferredBanks).insert (bank.toString());
            for (const auto& feature : arrayOf (conceptEntry[requiresKey]))
                (negated ? intent.forbiddenFeatures : intent.requiredFeatures).insert (feature.toString());
            for (const auto& feature : arrayOf (conceptEntry[forbidsKey]))
                (negated ? intent.requiredFeatures : intent.forbiddenFeatures).insert (feature.toString());
        }
        i += length;
    }

    // A feature that is both required and forbidden is a conflict.
    for (const auto& feature : intent.requiredFeatures)
        if (intent.forbiddenFeatures.count (feature) > 0)
            intent.conflicts.add ("feature:" + feature);

    for (const auto& [dimension, values] : dimensionValues)
    {
        const auto [lowest, highest] = std::minmax_element (values.begin(), values.end());
        if (*highest - *lowest > dimensionConflictSpread)
            intent.conflicts.add ("dimension:" + dimension);

        double sum = 0.0;
        for (const auto value : values)
            sum += value;
        // The target is the mean of all values pushed for the dimension, for example (0.8 + 0.2) /
        // 2 = 0.5.
        intent.targets[dimension] = sum / static_cast<double> (values.size());
    }

    // Coverage is the share of content words that lie inside matched phrases: 3 of 4 gives 0.75,
    // and no content words gives 0.
    int contentWords = 0;
    int coveredWords = 0;
    for (int i = 0; i < t.size(); ++i)
    {
        if (! folding::contentWord (t[i]))
            continue;
        ++contentWords;
        if (covered[static_cast<size_t> (i)])
            ++coveredWords;
        else
            intent.unmatched.add (t[i]);
    }
    intent.coverage = contentWords > 0 ? round6 (static_cast<double> (coveredWords) / contentWords) : 0.0;

    // Includes the chips' aliases, since it is built from full.
    intent.words = canonical (full);

    // Artist names are found by substring search over the folded description, not over the chips.
    const auto foldedText = normalize (text);
    for (const auto& artist : arrayOf (lexicon[artistsKey]))
        if (foldedText.contains (normalize (artist.toString())))
            intent.artists.add (artist.toString());

    if (! intent.conflicts.isEmpty())
        intent.status = "Clarification";
    return intent;
}

// Anything other than a Parsed intent is returned with the intent's status and no items.
SearchResult ToneSearch::search (const juce::String& description,
                                 const juce::String& view,
                                 const juce::StringArray& categories,
                                 const juce::StringArray& favorites,
                                 const juce::StringArray& chips) const
{
    const auto text = folding::wellFormed (description);
    SearchResult result;
    result.intent = parse (text, chips);
    result.status = result.intent.status;
    if (result.status != "Parsed")
        return result;

    if (! isCollection (view))
    {
        result.status = "Invalid";
        return result;
    }

    const auto& intent = result.intent;

    std::vector<WantedDimension> dimensions;
    for (const auto& [name, target] : intent.targets)
        dimensions.push_back ({ name, juce::Identifier (name), target, dimensionWeight (name) });

    std::vector<juce::Identifier> requiredFlags, forbiddenFlags;
    for (const auto& feature : intent.requiredFeatures)
        requiredFlags.emplace_back (feature);
    for (const auto& feature : intent.forbiddenFeatures)
        forbiddenFlags.emplace_back (feature);

    // An effects-only request ("delay", "no reverb") is not weighed by words.
    const bool weighText = ! intent.words.empty()
                           && (intent.concepts.isEmpty() || ! intent.targets.empty() || ! intent.preferredBanks.empty());

    // The exact-name test compares folded UTF-8 bytes; a blank description names nothing.
    std::string foldedQuery, foldedName;
    folding::appendFolded (text.trim(), foldedQuery);

    const auto& presets = arrayOf (library);
    // Counts, through the inverted index, how many of the intent's words each preset holds.
    std::vector<int> sharedWords (static_cast<size_t> (presets.size()), 0);
    for (const auto& word : intent.words)
        if (const auto holders = presetsByWord.find (word); holders != presetsByWord.end())
            for (const auto k : holders->second)
                ++sharedWords[static_cast<size_t> (k)];

    std::vector<ScoredPreset> scored;
    bool anyText = false;

    for (int k = 0; k < presets.size(); ++k)
    {
        auto* record = presets.getReference (k).getDynamicObject();
        if (record == nullptr)
            continue;
        const auto& preset = record->getProperties();

        // A preset without searchAvailable counts as available, and one without source counts as
        // Factory; the Installed view accepts every source.
        if (const auto* available = preset.getVarPointer (searchAvailableKey))
            if (! static_cast<bool> (*available))
                continue;

        const auto* sourceValue = preset.getVarPointer (sourceKey);
        const auto source = sourceValue != nullptr ? sourceValue->toString() : juce::String ("Factory");
        if ((view == "Factory" && source != "Factory") || (view == "My Presets" && source != "User"))
            continue;
        if (view == "Favorites" && ! favorites.contains (preset[idKey].toString()))
            continue;
        if (! categories.isEmpty() && ! categories.contains (preset[categoryKey].toString()))
            continue;

        const auto bankCode = preset[bankCodeKey].toString();
        if (intent.avoidedBanks.count (bankCode) > 0)
            continue;

        const auto& flags = preset[featureFlagsKey];
        // A flag is on when its value converts to true. A preset needs every required flag on and
        // every forbidden flag off.
        const auto flagOn = [&flags] (const juce::Identifier& f) { return static_cast<bool> (flags[f]); };
        if (! std::all_of (requiredFlags.begin(), requiredFlags.end(), flagOn)
            || std::any_of (forbiddenFlags.begin(), forbiddenFlags.end(), flagOn))
            continue;

        // The share of the intent's words that this preset holds: 2 of 4 gives 0.5.
        const double wordScore = intent.words.empty() ? 0.0
                                                      : static_cast<double> (sharedWords[static_cast<size_t> (k)])
                                                            / static_cast<double> (intent.words.size());

        foldedName.clear();
        folding::appendFolded (preset[nameKey].toString(), foldedName);
        const bool exactName = ! foldedQuery.empty() && foldedName == foldedQuery;

        const double textScore = exactName ? 1.0 : wordScore;
        if (textScore > 0.0)
            anyText = true;

        double score = 0.0, maxScore = 0.0;
        if (! dimensions.empty())
        {
            const auto& profile = preset[searchProfileKey];
            double sumWD = 0.0, sumW = 0.0;
            for (const auto& dimension : dimensions)
            {
                sumWD += dimension.weight * std::abs (static_cast<double> (profile[dimension.key]) - dimension.target);
                sumW += dimension.weight;
            }
            // For example, gain target 0.8 (weight 2) against 0.6 and space target 0.3 (weight
            // 1.5) against 0.3 give sumWD = 0.4 and sumW = 3.5, so 0.7 * (1 - 0.114286) = 0.62.
            score = profileShare * (1.0 - sumWD / sumW);
            maxScore = profileShare;
        }
        if (! intent.preferredBanks.empty())
        {
            if (intent.preferredBanks.count (bankCode) > 0)
                score += bankShare;
            maxScore += bankShare;
        }
        if (weighText)
        {
            score += textShare * textScore;
            maxScore += textShare;
        }

        // The score is divided by the largest score reachable. Profile 0.62 plus a bank match of
        // 0.2 gives 0.82 / 0.9 = 0.911111; adding a text score of 0.5 gives 0.87 / 1.0. An exact
        // name always scores 1.0.
        const double finalScore = exactName ? 1.0 : maxScore > 0.0 ? round6 (score / maxScore) : scoreWhenNothingWeighed;
        // A profile value that is not a finite number cannot be ranked.
        if (std::isfinite (finalScore) && finalScore >= keepThreshold)
            scored.push_back ({ k, finalScore, exactName, preset[idKey].toString() });
    }

    // This runs after the loop, so it holds only when no concept matched and no filtered preset
    // shared a word or matched the name.
    if (intent.concepts.isEmpty() && ! anyText)
    {
        result.status = "Clarification";
        return result;
    }

    // Exact names come first, then higher scores, then ids, then library order, so the ranking is
    // fully determined.
    std::sort (scored.begin(), scored.end(), [] (const ScoredPreset& a, const ScoredPreset& b)
               {
                   if (a.exactName != b.exactName)
                       return a.exactName;
                   if (a.score != b.score)
                       return a.score > b.score;
                   if (a.id != b.id)
                       return a.id < b.id;
                   return a.index < b.index;
               });

    // total counts every kept preset, before the cut to maxItems.
    result.total = static_cast<int> (scored.size());
    if (scored.empty())
    {
        result.status = "NoMatch";
        return result;
    }

    const double topScore = scored.front().score;
    // Strong needs a top score of at least 0.7 and at least two concepts: 0.8 with one concept is
    // only Related.
    if (topScore >= strongTierScore && intent.concepts.size() >= 2)
        result.tier = "Strong";
    else if (topScore >= relatedTierScore)
        result.tier = "Related";
    else
        result.tier = "Exploratory";

    const bool lowCoverage = intent.coverage < coverageThreshold;
    if (lowCoverage && result.tier == "Strong")
        result.tier = "Related";
    result.status = lowCoverage || result.tier == "Exploratory" ? "LowConfidence" : "Results";

    // Reasons are written only for the items that are returned.
    scored.resize (std::min (scored.size(), maxItems));
    for (const auto& s : scored)
    {
        const auto& preset = presets.getReference (s.index);
        SearchItem item;
        item.index = s.index;
        item.id = s.id;
        item.name = preset[nameKey].toString();
        const auto& revision = preset[presetRevisionKey];
        item.revision = revision.isVoid() ? 1 : static_cast<int> (revision);
        item.score = s.score;
        item.exactName = s.exactName;

        const auto& profile = preset[searchProfileKey];
        for (const auto& dimension : dimensions)
        {
            const double d = std::abs (static_cast<double> (profile[dimension.key]) - dimension.target);
            const auto label = dimension.name + (d <= dimensionCloseness ? " profile" : " differs from preference");
            (round6 (d) <= dimensionCloseness ? item.reasons : item.differences).add (label);
        }
        // Every returned preset passed the flag filter, so each required and forbidden feature is
        // listed as a reason.
        for (const auto& feature : intent.requiredFeatures)
            item.reasons.add (feature + " enabled");
        for (const auto& feature : intent.forbiddenFeatures)
            item.reasons.add ("No " + feature);

        result.items.push_back (std::move (item));
    }
    return result;
}
} // namespace fenwa
