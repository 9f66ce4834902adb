/*
 * Tests ToneSearch::parse on a search built over an empty library, so only the lexicon matters.
 * Each IntentCase holds an input text, optional chips, and expected values, where an unset
 * optional field is not checked. Small builder functions fill in the fields each example cares
 * about, and one parameterised test compares status, targets, coverage, ordered lists and
 * unordered sets. Further tests pin the input length and line-feed limits, artist references taken
 * from the lexicon, and a guaranteed status for malformed text.
 */
#include "tests/search/SearchFixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace fenwa
{
namespace
{
using test::utf8;
using Strings = std::vector<const char*>;

const ToneSearch& search()
{
    // The function-local static is built on the first call and shared by every test, which works
    // because parse is called through a const reference.
    static const ToneSearch instance { juce::var (juce::Array<juce::var>()) };
    return instance;
}

// Each literal goes through utf8, so non-ASCII escapes in the test data become proper strings
// before comparison.
juce::StringArray strings (const Strings& list)
{
    juce::StringArray result;
    for (const auto* s : list)
        result.add (utf8 (s));
    return result;
}

// Set form is for results whose order is not part of the contract, such as banks, features and
// words.
std::set<juce::String> stringSet (const Strings& list)
{
    std::set<juce::String> result;
    for (const auto* s : list)
        result.insert (utf8 (s));
    return result;
}

// Expected outcome of one parse; fields left unset are not checked.
struct IntentCase
{
    explicit IntentCase (const char* description, Strings chipIds = {}) : text (description), chips (std::move (chipIds)) {}

    const char* text;
    Strings chips;
    // status defaults to "Parsed", so every case checks status even when its builder never sets
    // it.
    const char* status = "Parsed";
    // An empty optional means "not checked". An engaged but empty vector instead asserts that the
    // parse produced nothing for that field.
    std::optional<Strings> concepts;
    std::optional<std::map<juce::String, double>> targets;
    std::optional<Strings> preferredBanks;
    std::optional<Strings> avoidedBanks;
    std::optional<Strings> requiredFeatures;
    std::optional<Strings> forbiddenFeatures;
    std::optional<Strings> words;
    std::optional<Strings> unmatched;
    std::optional<Strings> conflicts;
    // coverage is compared with EXPECT_EQ, not EXPECT_NEAR, so a value like 0.666667 must equal
    // the parser's own rounded result exactly.
    std::optional<double> coverage;
};

class ParseIntent : public ::testing::TestWithParam<IntentCase>
{
};

TEST_P (ParseIntent, RecognisesConceptsAndTheirWishes)
{
    const auto& c = GetParam();
    const auto intent = search().parse (utf8 (c.text), strings (c.chips));
    SCOPED_TRACE (c.text);

    EXPECT_EQ (intent.status, c.status);
    if (c.targets)
    {
        // The sizes are checked first so that any extra dimension fails. Each expected dimension
        // must then be present once and match within 1e-12.
        ASSERT_EQ (intent.targets.size(), c.targets->size());
        for (const auto& [dimension, value] : *c.targets)
        {
            ASSERT_EQ (intent.targets.count (dimension), 1u) << dimension;
            EXPECT_NEAR (intent.targets.at (dimension), value, 1e-12) << dimension;
        }
    }
    if (c.coverage)
    {
        EXPECT_EQ (intent.coverage, *c.coverage);
    }

    // Concepts, unmatched words and conflicts are compared in order, so "warm+" before "clean+"
    // follows the order the words appear in the text.
    const auto expectList = [] (const char* what, const std::optional<Strings>& expected, const juce::StringArray& actual)
    {
        if (expected)
        {
            EXPECT_EQ (actual, strings (*expected)) << what;
        }
    };
    expectList ("concepts", c.concepts, intent.concepts);
    expectList ("unmatched", c.unmatched, intent.unmatched);
    expectList ("conflicts", c.conflicts, intent.conflicts);

    const auto expectSet = [] (const char* what, const std::optional<Strings>& expected, const std::set<juce::String>& actual)
    {
        if (expected)
        {
            EXPECT_EQ (actual, stringSet (*expected)) << what;
        }
    };
    expectSet ("preferredBanks", c.preferredBanks, intent.preferredBanks);
    expectSet ("avoidedBanks", c.avoidedBanks, intent.avoidedBanks);
    expectSet ("requiredFeatures", c.requiredFeatures, intent.requiredFeatures);
    expectSet ("forbiddenFeatures", c.forbiddenFeatures, intent.forbiddenFeatures);
    expectSet ("words", c.words, intent.words);
}

IntentCase warmCleanWithoutDelay()
{
    // "without" negates only "delay", while warm and clean stay positive. Their targets merge into
    // one map of four dimensions, and words holds the three concepts as "@"-prefixed ids.
    IntentCase c ("warm clean without delay");
    c.concepts = Strings { "warm+", "clean+", "delay-" };
    c.targets = { { "brightness", 0.35 }, { "dynamics", 0.8 }, { "gain", 0.08 }, { "warmth", 0.8 } };
    c.preferredBanks = Strings { "CF" };
    c.avoidedBanks = Strings {};
    c.requiredFeatures = Strings {};
    c.forbiddenFeatures = Strings { "delay" };
    c.coverage = 1.0;
    c.words = Strings { "@clean", "@delay", "@warm" };
    c.unmatched = Strings {};
    c.conflicts = Strings {};
    return c;
}

IntentCase noDelayOrReverb()
{
    // A single "no" spreads over "or" to both features. "or" itself stays unmatched, so coverage
    // falls below one to 0.666667.
    IntentCase c ("no delay or reverb");
    c.concepts = Strings { "delay-", "reverb-" };
    c.forbiddenFeatures = Strings { "delay", "reverb" };
    c.requiredFeatures = Strings {};
    c.coverage = 0.666667;
    c.unmatched = Strings { "or" };
    c.targets = std::map<juce::String, double> {};
    return c;
}

IntentCase scopeEndsAt (const char* text)
{
    // The negation scope must close at "but", at a comma, or at "ali", so the feature after it
    // becomes required instead of forbidden.
    IntentCase c (text);
    c.concepts = Strings { "delay-", "reverb+" };
    c.forbiddenFeatures = Strings { "delay" };
    c.requiredFeatures = Strings { "reverb" };
    c.conflicts = Strings {};
    return c;
}

IntentCase concepts (const char* text, Strings keys, std::map<juce::String, double> targets, const char* status = "Parsed")
{
    IntentCase c (text);
    c.status = status;
    c.concepts = std::move (keys);
    c.targets = std::move (targets);
    return c;
}

IntentCase withConflicts (IntentCase c, Strings conflicts)
{
    c.conflicts = std::move (conflicts);
    return c;
}

IntentCase noDry()
{
    // Negating dry turns into a requirement for all three space features, and the space target
    // becomes 1.0.
    auto c = concepts ("no dry", { "dry-" }, { { "space", 1.0 } });
    c.requiredFeatures = Strings { "delay", "reverb", "room" };
    c.forbiddenFeatures = Strings {};
    return c;
}

IntentCase withCoverage (IntentCase c, double coverage, Strings unmatched)
{
    c.coverage = coverage;
    c.unmatched = std::move (unmatched);
    return c;
}

IntentCase status (const char* text, Strings chips, const char* expected)
{
    IntentCase c (text, std::move (chips));
    c.status = expected;
    return c;
}

IntentCase chipsOnly()
{
    // Text of only whitespace is not Empty when a chip is given; the chip alone supplies the
    // concept and full coverage.
    IntentCase c ("   ", { "clean" });
    c.concepts = Strings { "clean+" };
    c.coverage = 1.0;
    return c;
}

IntentCase chipContinuesOpenScope()
{
    // A "no" left open at the end of the text carries on into the chip, so the chip's feature is
    // forbidden.
    IntentCase c ("warm but no", { "delay" });
    c.concepts = Strings { "warm+", "delay-" };
    c.forbiddenFeatures = Strings { "delay" };
    return c;
}

IntentCase nothingRecognised()
{
    // An unknown word still goes into words and unmatched, and coverage drops to 0.0 while the
    // status stays "Parsed".
    IntentCase c ("xyzzy");
    c.concepts = Strings {};
    c.unmatched = Strings { "xyzzy" };
    c.coverage = 0.0;
    c.words = Strings { "xyzzy" };
    return c;
}

IntentCase avoidedBank()
{
    // "ne" negates lead, so its bank is avoided, while "nego" starts a positive clause whose
    // rhythm concept supplies the preferred banks and targets.
    IntentCase c ("ne lead, nego ritam");
    c.concepts = Strings { "lead-", "rhythm+" };
    c.avoidedBanks = Strings { "LD" };
    c.preferredBanks = Strings { "CR", "MA", "RH" };
    c.targets = { { "attack", 0.8 }, { "body", 0.35 }, { "sustain", 0.2 }, { "tightness", 0.8 } };
    return c;
}

// The examples also pin how opposites combine. "warm, not warm" averages warmth 0.8 and 0.2 to
// 0.5, and brightness 0.35 and 0.65 to 0.5, with no conflict, while "bright but not bright" is
// expected to report a brightness conflict. A newline ends a negation, but a plain space lets it
// reach "warm". A chip in the wrong case, or an unknown chip, makes the parse Invalid.
INSTANTIATE_TEST_SUITE_P (
    Examples, ParseIntent,
    ::testing::Values (
        warmCleanWithoutDelay(), noDelayOrReverb(), scopeEndsAt ("no delay but reverb"), scopeEndsAt ("no delay, reverb"),
        scopeEndsAt ("bez delaya ali reverb"),
        concepts ("not too bright", { "moderate_brightness+" }, { { "brightness", 0.4 } }),
        concepts ("not bright", { "bright-" }, { { "brightness", 0.15 }, { "attack", 0.3 } }),
        withConflicts (concepts ("bright and dark", { "bright+", "dark+" },
                                 { { "brightness", 0.525 }, { "attack", 0.7 }, { "warmth", 0.75 } }),
                       {}),
        withConflicts (concepts ("bright but not bright", { "bright+", "bright-" },
                                 { { "brightness", 0.5 }, { "attack", 0.5 } }, "Clarification"),
                       { "dimension:brightness" }),
        withConflicts (concepts ("dry with reverb", { "dry+", "reverb+" }, { { "space", 0.0 } }, "Clarification"),
                       { "feature:reverb" }),
        noDry(),
        withCoverage (concepts ("warm warm", { "warm+" }, { { "warmth", 0.8 }, { "brightness", 0.35 } }), 1.0, {}),
        withConflicts (concepts ("warm, not warm", { "warm+", "warm-" }, { { "warmth", 0.5 }, { "brightness", 0.5 } }), {}),
        concepts ("bez ikakvog izoblicenja", { "clean+" }, { { "gain", 0.08 }, { "dynamics", 0.8 } }),
        concepts ("no breakup at all", { "clean+" }, { { "gain", 0.08 }, { "dynamics", 0.8 } }),
        concepts ("no piercing high frequencies", { "dark+" }, { { "brightness", 0.2 }, { "warmth", 0.75 } }),
        concepts ("no sparkling glassy top end", { "bright-" }, { { "brightness", 0.15 }, { "attack", 0.3 } }),
        withCoverage (concepts ("I want a warm tone for my guitar please", { "warm+" },
                                { { "warmth", 0.8 }, { "brightness", 0.35 } }),
                      0.5, { "my" }),
        concepts ("\u0427\u0418\u0421\u0422 \u0422\u041E\u041D", { "clean+" }, { { "gain", 0.08 }, { "dynamics", 0.8 } }),
        concepts ("Topao i \u010Dist zvuk", { "warm+", "clean+" },
                  { { "brightness", 0.35 }, { "dynamics", 0.8 }, { "gain", 0.08 }, { "warmth", 0.8 } }),
        concepts ("no delay\nwarm", { "delay-", "warm+" }, { { "warmth", 0.8 }, { "brightness", 0.35 } }),
        concepts ("no delay warm", { "delay-", "warm-" }, { { "warmth", 0.2 }, { "brightness", 0.65 } }),
        avoidedBank(), status ("", {}, "Empty"), status (" \t\r\n ", {}, "Empty"), chipsOnly(),
        status ("warm", { "Clean" }, "Invalid"), status ("warm", { "clean", "nonsense" }, "Invalid"),
        chipContinuesOpenScope(), nothingRecognised(),
        status ("!!! ,,, ;;; ...", {}, "Parsed")));

TEST (ParseIntentLimits, AcceptsFiveHundredCharactersAndFourLineFeeds)
{
    const auto word = utf8 ("\u0161");
    // The limit counts characters, not bytes. 500 copies of a two-byte letter are accepted, and
    // 501 are refused.
    EXPECT_EQ (search().parse (juce::String::repeatedString (word, 500), {}).status, "Parsed");
    EXPECT_EQ (search().parse (juce::String::repeatedString (word, 501), {}).status, "Invalid");
    // Four line feeds in a row are allowed and five are refused, while seven carriage returns
    // still parse.
    EXPECT_EQ (search().parse ("warm\n\n\n\nclean", {}).status, "Parsed");
    EXPECT_EQ (search().parse ("warm\n\n\n\n\nclean", {}).status, "Invalid");
    EXPECT_EQ (search().parse ("warm\r\r\r\r\r\r\rclean", {}).status, "Parsed");

    // Ten megabytes are refused as quickly as 501 characters.
    const auto huge = juce::String::repeatedString ("warm ", 2 * 1024 * 1024);
    // Two million copies of the five-byte "warm " make ten megabytes, which must be refused with
    // no concepts extracted.
    const auto intent = search().parse (huge, {});
    EXPECT_EQ (intent.status, "Invalid");
    EXPECT_TRUE (intent.concepts.isEmpty());
}

TEST (ParseIntentArtists, ReportsNamedArtistsInAnyScriptButNotFromChips)
{
    const auto lexicon = search().getLexicon();
    const auto artists = *lexicon["unsupportedArtistReferences"].getArray();
    const auto cyrillicName = utf8 ("\u0422\u0415\u041E\u041D \u0412\u0410\u041B\u0428");
    // The Cyrillic capitals and the lexicon's third artist entry must normalise to the same string
    // before the parse result can be compared.
    ASSERT_EQ (ToneSearch::normalize (cyrillicName), ToneSearch::normalize (artists[2].toString()));

    const auto intent = search().parse ("warm like " + artists[0].toString() + " and " + cyrillicName, {});
    EXPECT_EQ (intent.status, "Parsed");
    // Artists are reported in the lexicon's own spelling, in text order, whatever script they were
    // typed in. Recognising them does not stop "warm" from being parsed as a concept.
    EXPECT_EQ (intent.artists, juce::StringArray (juce::Array<juce::String> { artists[0].toString(), artists[2].toString() }));
    EXPECT_EQ (intent.concepts, juce::StringArray ({ "warm+" }));

    // Chips are never searched for artist references.
    EXPECT_TRUE (search().parse ("warm", { "clean" }).artists.isEmpty());
}

TEST (ParseIntentBadInput, AlwaysGivesAStatus)
{
    const char malformed[] = "warm \xFF\xFE\xC3 cl\xE2\x82" "ean \xED\xA0\x80";
    // The inputs cover invalid and cut-off UTF-8 byte sequences, combining marks with no base
    // letter, mixed scripts and punctuation only. None of them may escape the two normal statuses
    // or push coverage outside [0, 1].
    const juce::String texts[] = {
        juce::String::fromUTF8 (malformed, static_cast<int> (sizeof (malformed) - 1)),
        juce::String::fromUTF8 ("\xED", 1), // a lead byte right before the end
        juce::String::fromUTF8 ("\xF0\x9F", 2),
        utf8 ("\u0301\u0301\u0308"),
        utf8 ("warm \u6E29\u304B\u3044 \u0442\u0435\u043F\u043B\u044B\u0439 \u010Dist \u03B6\u03B5\u03C3\u03C4\u03CC"),
        "?!?!?!",
    };
    for (const auto& text : texts)
    {
        const auto intent = search().parse (text, {});
        EXPECT_TRUE (intent.status == "Parsed" || intent.status == "Empty") << text;
        EXPECT_GE (intent.coverage, 0.0);
        EXPECT_LE (intent.coverage, 1.0);
    }
}
} // namespace
} // namespace fenwa
