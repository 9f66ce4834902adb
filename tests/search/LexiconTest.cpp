/*
 * Tests the embedded tone lexicon and the phrase table ToneSearch builds from it. The checks cover
 * the file's exact size and concept ids, then the phrase count, the spread of phrase lengths, and
 * the order of phrases: longest first, then alphabetical. They also confirm that shipped texts are
 * already folded, that match returns the longest phrase starting at a token index, and that
 * canonical yields "@"-prefixed concepts plus content words. The last tests cover the word sets
 * built for each preset and construction from broken lexicon or library input. Most tests share
 * one static search built over an empty library.
 */
#include "BinaryData.h"
#include "search/TextFolding.h"
#include "tests/search/SearchFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace fenwa
{
namespace
{
using test::utf8;

const ToneSearch& emptyLibrarySearch()
{
    // Built once on first use and shared by every test here, since the lexicon tests do not depend
    // on presets.
    static const ToneSearch search { juce::var (juce::Array<juce::var>()) };
    return search;
}

juce::String textOf (const ToneSearch::Phrase& phrase)
{
    // Phrases are stored as folded token arrays. Joining them with single spaces gives the text
    // that the ordering and equality checks use.
    return phrase.phraseTokens.joinIntoString (" ");
}

TEST (ToneLexicon, EmbeddedFileHoldsThirtyConceptsAndThreeArtists)
{
    // Pinning the exact byte size means any edit to the embedded lexicon fails here until these
    // expectations are updated.
    EXPECT_EQ (BinaryData::tone_lexicon_jsonSize, 10071);

    const auto lexicon = emptyLibrarySearch().getLexicon();
    EXPECT_EQ (static_cast<int> (lexicon["schemaVersion"]), 1);
    EXPECT_EQ (lexicon["version"].toString(), "qorv-local-intent-1.0");

    const auto* artists = lexicon["unsupportedArtistReferences"].getArray();
    ASSERT_NE (artists, nullptr);
    ASSERT_EQ (artists->size(), 3);
    // fromTokens splits on whitespace, so each artist entry must be exactly two words.
    for (const auto& artist : *artists)
        EXPECT_EQ (juce::StringArray::fromTokens (artist.toString(), false).size(), 2) << artist.toString();

    const juce::StringArray expectedIds { "clean", "fingerstyle", "tapping", "crunch", "drive", "high_gain",
                                          "lead", "rhythm", "warm", "bright", "dark", "moderate_brightness",
                                          "tight", "articulate", "sustain", "ambient", "soft_ambience", "dry",
                                          "wide", "mono", "chorus", "delay", "reverb", "shimmer", "tremolo",
                                          "motion", "expressive", "indie", "body", "gentle_saturation" };
    juce::StringArray ids;
    for (const auto& conceptEntry : *lexicon["concepts"].getArray())
        ids.add (conceptEntry["id"].toString());
    EXPECT_EQ (ids, expectedIds);

    // Index 17 in the expected id list is "dry" and index 11 is "moderate_brightness", so these
    // lines reach those entries by position.
    const auto& dry = (*lexicon["concepts"].getArray())[17];
    EXPECT_TRUE (dry["targets"]["space"].isInt());
    EXPECT_EQ (dry["forbids"].getArray()->size(), 3);
    EXPECT_TRUE (static_cast<bool> ((*lexicon["concepts"].getArray())[11]["idiom"]));
}

TEST (ToneSearchPhrases, HoldEveryAliasAndNaturalPhraseOnce)
{
    const auto& phrases = emptyLibrarySearch().getPhrases();
    // 211 phrases, made of 83 natural ones and 128 aliases, with no text repeated. The length
    // counts 100 + 29 + 13 + 22 + 28 + 15 + 4 also add up to 211.
    ASSERT_EQ (phrases.size(), 211u);

    std::map<int, int> lengths;
    std::set<juce::String> texts;
    int natural = 0;
    juce::StringArray idioms;
    for (const auto& phrase : phrases)
    {
        ++lengths[phrase.phraseTokens.size()];
        texts.insert (textOf (phrase));
        if (phrase.natural)
        {
            ++natural;
            if (static_cast<bool> (phrase.conceptEntry["idiom"]))
                idioms.add (textOf (phrase));
        }
    }
    EXPECT_EQ (natural, 83);
    EXPECT_EQ (texts.size(), 211u);
    EXPECT_EQ (lengths, (std::map<int, int> { { 1, 100 }, { 2, 29 }, { 3, 13 }, { 4, 22 }, { 5, 28 }, { 6, 15 }, { 7, 4 } }));

    // Sorting gives the list a fixed order to compare against, because the order phrases are
    // visited in is by length first.
    idioms.sort (false);
    EXPECT_EQ (idioms, juce::StringArray ({ "bez ikakvog izoblicenja", "bez piskavih visokih", "bez prostora i odjeka",
                                            "no breakup at all", "no piercing high frequencies",
                                            "without any distortion" }));
}

TEST (ToneSearchPhrases, ShippedTextsAreAlreadyFolded)
{
    // Folding an already folded text must change nothing. A shipped phrase or alias that still
    // held capitals, accents or punctuation would fail here.
    for (const auto& row : naturalPhrases)
        EXPECT_EQ (folding::tokens (row.phrase).joinIntoString (" "), row.phrase);
    for (const auto& conceptEntry : *emptyLibrarySearch().getLexicon()["concepts"].getArray())
        for (const auto& alias : *conceptEntry["aliases"].getArray())
            EXPECT_EQ (folding::tokens (alias.toString()).joinIntoString (" "), alias.toString());
}

TEST (ToneSearchPhrases, AreSortedLongestFirstThenAlphabetically)
{
    const auto& phrases = emptyLibrarySearch().getPhrases();
    // All four first phrases have seven tokens, the longest length, and are in alphabetical order.
    const juce::StringArray firstFour { "a cloud of sound around the guitar", "a solo that cuts through the band",
                                        "just a little room around the guitar", "notes keep ringing for a long time" };
    const juce::StringArray firstFourConcepts { "ambient", "lead", "soft_ambience", "sustain" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (textOf (phrases[static_cast<size_t> (i)]), firstFour[i]);
        EXPECT_EQ (phrases[static_cast<size_t> (i)].conceptEntry["id"].toString(), firstFourConcepts[i]);
    }
    // The 100 one-token phrases come last, starting at 211 - 100 = 111. That makes "ambient" the
    // alphabetically first single word and "zategnuto" the last.
    EXPECT_EQ (textOf (phrases[111]), "ambient");
    EXPECT_EQ (textOf (phrases.back()), "zategnuto");

    // The comparison is strict, so two phrases with the same length and text would also fail.
    for (size_t i = 1; i < phrases.size(); ++i)
    {
        const auto& a = phrases[i - 1];
        const auto& b = phrases[i];
        ASSERT_TRUE (a.phraseTokens.size() > b.phraseTokens.size()
                     || (a.phraseTokens.size() == b.phraseTokens.size() && textOf (a) < textOf (b)))
            << textOf (a) << " / " << textOf (b);
    }
}

TEST (ToneSearchPhrases, AliasesShareTheLexiconConceptAndNaturalPhrasesCopyIt)
{
    const auto& search = emptyLibrarySearch();
    const auto* clean = search.match (folding::tokens ("clean"), 0, false);
    const auto* noBreakup = search.match (folding::tokens ("no breakup at all"), 0, true);
    ASSERT_NE (clean, nullptr);
    ASSERT_NE (noBreakup, nullptr);

    const auto lexiconClean = (*search.getLexicon()["concepts"].getArray())[0];
    // An alias holds the lexicon's own concept object, while a natural phrase holds a separate
    // object carrying the idiom flag that the lexicon's clean entry lacks.
    EXPECT_EQ (clean->conceptEntry.getDynamicObject(), lexiconClean.getDynamicObject());
    EXPECT_NE (noBreakup->conceptEntry.getDynamicObject(), lexiconClean.getDynamicObject());
    EXPECT_TRUE (static_cast<bool> (noBreakup->conceptEntry["idiom"]));
    EXPECT_FALSE (static_cast<bool> (lexiconClean["idiom"]));
}

struct MatchCase
{
    const char* text;
    // index is the token position where matching starts, allowNatural lets natural phrases match,
    // and an unset expected means no phrase may match.
    int index;
    bool allowNatural;
    std::optional<std::pair<const char*, const char*>> expected; // phrase text, concept id
    bool natural = false;
};

class ToneSearchMatch : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P (ToneSearchMatch, FindsTheLongestPhraseAtAPosition)
{
    const auto& c = GetParam();
    // Tokens are folded before matching, so the cases can be written in plain text.
    const auto* phrase = emptyLibrarySearch().match (folding::tokens (c.text), c.index, c.allowNatural);
    if (! c.expected)
    {
        EXPECT_EQ (phrase, nullptr) << c.text << " matched " << (phrase ? textOf (*phrase) : juce::String());
        return;
    }
    ASSERT_NE (phrase, nullptr) << c.text;
    EXPECT_EQ (textOf (*phrase), c.expected->first);
    EXPECT_EQ (phrase->conceptEntry["id"].toString(), c.expected->second);
    EXPECT_EQ (phrase->natural, c.natural);
}

using Expected = std::pair<const char*, const char*>;

// "no" starts no phrase, so "no delay" matches only from index 1. Natural phrases accept near
// spellings such as "ringin", "notez" and "sparkly", but not "ring" or "ponavljanje", and never
// when allowNatural is false. A missing final token prevents a match, and "echo repeated" falls
// back to the single word "echo". At index 0, the longer natural phrase wins over the alias
// starting at index 1, and indices 2 and -1 fall outside the tokens.
INSTANTIATE_TEST_SUITE_P (
    Cases, ToneSearchMatch,
    ::testing::Values (
        MatchCase { "not too bright", 0, true, Expected { "not too bright", "moderate_brightness" } },
        MatchCase { "no delay", 0, true, std::nullopt },
        MatchCase { "no delay", 1, true, Expected { "delay", "delay" } },
        MatchCase { "notes keep ringin for a long time", 0, true,
                    Expected { "notes keep ringing for a long time", "sustain" }, true },
        MatchCase { "notez keep ringing for a long time", 0, true,
                    Expected { "notes keep ringing for a long time", "sustain" }, true },
        MatchCase { "notes keep ring for a long time", 0, true, std::nullopt },
        MatchCase { "sparkly glassy top end", 0, true, Expected { "sparkling glassy top end", "bright" }, true },
        MatchCase { "sparkly glassy top end", 0, false, std::nullopt },
        MatchCase { "sparkling glassy top", 0, true, std::nullopt },
        MatchCase { "clean tone", 0, false, Expected { "clean tone", "clean" } },
        MatchCase { "delay a", 0, false, Expected { "delay a", "delay" } },
        MatchCase { "ponavljanja", 0, true, Expected { "ponavljanja", "delay" }, true },
        MatchCase { "ponavljanje", 0, true, std::nullopt },
        MatchCase { "echo repeated", 0, true, Expected { "echo", "delay" } },
        MatchCase { "echo repeats", 0, true, Expected { "echo repeats", "delay" }, true },
        MatchCase { "no breakup at all", 0, true, Expected { "no breakup at all", "clean" }, true },
        MatchCase { "no breakup at all", 0, false, std::nullopt },
        MatchCase { "mekano bez ostrih visokih", 1, true, Expected { "bez ostrih visokih", "moderate_brightness" } },
        MatchCase { "mekano bez ostrih visokih", 0, true, Expected { "mekano bez ostrih visokih", "warm" }, true },
        MatchCase { "warm clean", 1, false, Expected { "clean", "clean" } },
        MatchCase { "warm clean", 2, true, std::nullopt },
        MatchCase { "warm clean", -1, true, std::nullopt }));

struct CanonicalCase
{
    const char* text;
    std::vector<const char*> words;
};

class ToneSearchCanonical : public ::testing::TestWithParam<CanonicalCase>
{
};

TEST_P (ToneSearchCanonical, GivesConceptsAndContentWords)
{
    std::set<juce::String> expected;
    for (const auto* word : GetParam().words)
        expected.insert (word);
    // canonical returns a set, so duplicates collapse. Filler words such as "please" and "the" are
    // dropped, and a negation leaves only the plain concept, as "no delay" shows.
    EXPECT_EQ (emptyLibrarySearch().canonical (utf8 (GetParam().text)), expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ToneSearchCanonical,
    ::testing::Values (CanonicalCase { "Warm clean tone please", { "@clean", "@warm" } },
                       CanonicalCase { "delay a", { "@delay" } },
                       CanonicalCase { "not too bright", { "@moderate_brightness" } },
                       CanonicalCase { "no delay", { "@delay" } },
                       // Natural phrases take no part: only their content words remain.
                       CanonicalCase { "echo repeats", { "@delay", "repeats" } },
                       CanonicalCase { "the guitar please, with a tone for me", {} },
                       CanonicalCase { "\u0427\u0418\u0421\u0422 \u0422\u041E\u041D", { "@clean" } },
                       CanonicalCase { "", {} }));

TEST (ToneSearchPresetWords, ComeFromNameDescriptionAndTags)
{
    test::PresetSpec spec;
    spec.id = "ZQ2-CF-99";
    spec.name = "Quiet Branches";
    spec.description = utf8 ("Topao ton za ve\u010Dernje sviranje");
    spec.tags = { "clean/fingerstyle", "chorus", "reverb", "room", "wide", "clean" };
    // The second, default spec has no name, description or tags, so its word set must be empty
    // while still keeping its slot.
    const ToneSearch search (test::makeLibrary ({ spec, {} }));

    ASSERT_EQ (search.getPresetWords().size(), 2u);
    // The tag "clean/fingerstyle" splits into two concepts, and the description's "Topao" maps to
    // "@warm". Filler words such as "ton" and "za" drop out, and the accented word appears folded.
    const std::set<juce::String> expected { "@chorus", "@clean", "@fingerstyle", "@reverb", "@warm", "@wide",
                                            "branches", "quiet", "room", "sviranje", "vecernje" };
    EXPECT_EQ (search.getPresetWords()[0], expected);
    EXPECT_TRUE (search.getPresetWords()[1].empty());
}

TEST (ToneSearchConstruction, SurvivesABrokenLexiconAndLibrary)
{
    for (const char* lexiconText : { "", "{", "[]", "{\"concepts\": 7}", "{\"concepts\": [1, \"x\", null]}" })
    {
        // Every broken lexicon text leaves no phrases, and a library that is not an array leaves
        // no preset words. Parsing must still work, giving Parsed with no concepts, while the chip
        // "clean" is Invalid because no concept exists to check it against.
        const ToneSearch search (juce::var ("not an array"), lexiconText);
        EXPECT_TRUE (search.getPhrases().empty()) << lexiconText;
        EXPECT_TRUE (search.getPresetWords().empty());
        const auto intent = search.parse ("warm clean", {});
        EXPECT_EQ (intent.status, "Parsed");
        EXPECT_TRUE (intent.concepts.isEmpty());
        EXPECT_EQ (search.parse ("", { "clean" }).status, "Invalid");
    }
}

TEST (ToneSearchConstruction, SkipsNaturalPhrasesWithoutConceptAndAliasesWithoutTokens)
{
    // A lexicon with only one concept keeps the natural phrases for that concept and drops the
    // rest.
    const ToneSearch search (juce::var(),
                             "{\"concepts\": [{\"id\": \"clean\", \"aliases\": [\"clean\", \"\\u2122\", \" ?\"],"
                             " \"targets\": {\"gain\": 0.1}, \"idiom\": false}]}");
    // "clean" and the six natural phrases of "clean"; the other aliases give no token.
    EXPECT_EQ (search.getPhrases().size(), 7u);
    // The natural phrase still matches through the single concept even though the lexicon itself
    // lists no such alias.
    EXPECT_EQ (search.parse ("no breakup at all", {}).concepts, juce::StringArray ({ "clean+" }));
}
} // namespace
} // namespace fenwa
