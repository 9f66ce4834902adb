/*
 * Checks how ToneSearch ranks, filters and labels presets, using small libraries built with the
 * fixture helpers and the local builders preset, withBank and withText. Each test builds a
 * library, runs search through run with a query text and a view, then checks the status, tier,
 * total, the ids in order, and each item's score, reasons and differences. The tests cover intent
 * parsing outcomes, view, favourite and category filters, negated concepts, odd library entries
 * and malformed text. The last test shares one const ToneSearch across threads and compares their
 * results with ones computed beforehand on a single thread.
 */
#include "tests/search/SearchFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace fenwa
{
namespace
{
using test::ids;
using test::makeLibrary;
using test::PresetSpec;
using test::utf8;

// Builds a spec whose display name is "Preset " plus the id, so the tests can check names without
// setting them. Profile dimensions left out of the map are filled with 0.5 by makePreset, and
// flags left out are written as off.
PresetSpec preset (const char* id, std::map<juce::String, double> profile = {}, juce::StringArray flagsOn = {})
{
    PresetSpec spec;
    spec.id = id;
    spec.name = juce::String ("Preset ") + id;
    spec.profile = std::move (profile);
    spec.flagsOn = std::move (flagsOn);
    return spec;
}

// Takes the spec by value and returns the changed copy, so calls can wrap preset(...) directly
// inside a library initializer list.
PresetSpec withBank (PresetSpec spec, const char* bankCode)
{
    spec.bankCode = bankCode;
    return spec;
}

// Replaces the default "Preset <id>" name. Words in the name, description and tags can then match
// the query as plain words, which lifts a preset's score or makes it an exact-name hit.
PresetSpec withText (PresetSpec spec, const char* name, const char* description, juce::StringArray tags = {})
{
    spec.name = utf8 (name);
    spec.description = utf8 (description);
    spec.tags = std::move (tags);
    return spec;
}

// Passes favorites and chips to search in the order search expects, which differs from the order
// of this helper's parameters. "Installed" is the default view because it applies no collection
// filter.
SearchResult run (const ToneSearch& search, const char* text, const char* view = "Installed",
                  const juce::StringArray& favorites = {}, const juce::StringArray& chips = {},
                  const juce::StringArray& categories = {})
{
    return search.search (utf8 (text), view, categories, favorites, chips);
}

TEST (SearchRanking, ScoresTheProfileWithWordsAndListsReasons)
{
    // ZQ-C is furthest from a warm profile, and ZQ-B is helped only by its "warm" tag. The
    // expected order, ZQ-A then ZQ-B, shows that profile distance outweighs the tag here.
    const ToneSearch search (makeLibrary ({
        preset ("ZQ-C", { { "brightness", 1.0 }, { "warmth", 0.0 } }),
        withText (preset ("ZQ-B", { { "brightness", 0.55 }, { "warmth", 0.5 } }), "Bravo", "", { "warm" }),
        preset ("ZQ-A", { { "brightness", 0.35 }, { "warmth", 0.8 } }),
    }));

    const auto result = run (search, "warm");
    EXPECT_EQ (result.status, "Results");
    EXPECT_EQ (result.tier, "Related"); // one concept is never "Strong"
    EXPECT_EQ (result.total, 2);        // ZQ-C scores 0.240625, below the keep threshold
    ASSERT_EQ (ids (result), juce::StringArray ({ "ZQ-A", "ZQ-B" }));

    const auto& best = result.items[0];
    EXPECT_DOUBLE_EQ (best.score, 0.875);
    // index is the preset's position in the library array; ZQ-A was added third.
    EXPECT_EQ (best.index, 2);
    EXPECT_EQ (best.name, "Preset ZQ-A");
    EXPECT_EQ (best.reasons, juce::StringArray ({ "brightness profile", "warmth profile" }));
    EXPECT_TRUE (best.differences.isEmpty());

    // A dimension far enough from the concept's preference moves from reasons into differences.
    // Here ZQ-B keeps brightness as a reason but its warmth is listed as a difference.
    const auto& second = result.items[1];
    EXPECT_DOUBLE_EQ (second.score, 0.78125);
    EXPECT_EQ (second.reasons, juce::StringArray ({ "brightness profile" }));
    EXPECT_EQ (second.differences, juce::StringArray ({ "warmth differs from preference" }));
}

// One parameter row: the query, the profile of the single preset, its bank, and the exact expected
// score.
struct WeightCase
{
    const char* text;
    std::map<juce::String, double> profile;
    const char* bankCode;
    double score;
};

class SearchDimensionWeights : public ::testing::TestWithParam<WeightCase>
{
};

TEST_P (SearchDimensionWeights, WeighDistancesByDimension)
{
    const auto& c = GetParam();
    // The "wide" flag is set on every case so that "ambient wide" can match its flag. The other
    // queries do not ask for it.
    const ToneSearch search (makeLibrary ({ withBank (preset ("ZQ-1", c.profile, { "wide" }), c.bankCode) }));
    const auto result = run (search, c.text);
    ASSERT_EQ (result.items.size(), 1u) << c.text;
    EXPECT_DOUBLE_EQ (result.items[0].score, c.score) << c.text;
}

// Each pair moves one dimension by 0.2: gain weighs 2, space 1.5, width, attack and
// tightness 1.25, the others 1; a preferred bank adds its share.
INSTANTIATE_TEST_SUITE_P (
    Cases, SearchDimensionWeights,
    ::testing::Values (WeightCase { "crunch", { { "gain", 0.72 }, { "dynamics", 0.65 } }, "EX", 0.56 },
                       WeightCase { "crunch", { { "gain", 0.42 }, { "dynamics", 0.95 } }, "EX", 0.63 },
                       WeightCase { "crunch", { { "gain", 0.72 }, { "dynamics", 0.65 } }, "CR", 0.76 },
                       WeightCase { "ambient wide", { { "space", 0.65 }, { "width", 0.9 } }, "EX", 0.623636 },
                       WeightCase { "ambient wide", { { "space", 0.85 }, { "width", 0.7 } }, "EX", 0.636364 },
                       WeightCase { "tight dark", { { "tightness", 0.7 }, { "attack", 0.8 }, { "brightness", 0.2 }, { "warmth", 0.75 } }, "EX", 0.826389 },
                       WeightCase { "tight dark", { { "tightness", 0.9 }, { "attack", 0.8 }, { "brightness", 0.4 }, { "warmth", 0.75 } }, "EX", 0.836111 },
                       WeightCase { "rhythm", { { "tightness", 0.8 }, { "attack", 0.8 } }, "RH", 0.9 },
                       WeightCase { "rhythm", { { "tightness", 0.8 }, { "attack", 0.8 } }, "EX", 0.7 }));

TEST (SearchRanking, EffectOnlyRequestsScoreEveryQualifyingPresetAlikeInIdOrder)
{
    std::vector<PresetSpec> specs;
    // Specs are added from 25 down to 1 so that the id-order expectations below cannot come from
    // insertion order.
    for (int i = 25; i >= 1; --i)
        specs.push_back (preset (juce::String::formatted ("ZQ-D-%02d", i).toRawUTF8(), {}, { "delay" }));
    specs.push_back (preset ("ZQ-N-01"));
    specs.push_back (preset ("ZQ-N-02", {}, { "reverb" }));
    specs.push_back (preset ("ZQ-N-03", {}, { "delay", "reverb" }));
    const ToneSearch search (makeLibrary (specs));

    const auto delay = run (search, "delay");
    EXPECT_EQ (delay.status, "Results");
    EXPECT_EQ (delay.tier, "Related");
    // 25 ZQ-D presets plus ZQ-N-03 carry delay, so total is 26, but items stops at 20. Presets
    // with equal scores are ordered by ascending id, which puts ZQ-D-01 first.
    EXPECT_EQ (delay.total, 26);
    ASSERT_EQ (delay.items.size(), 20u);
    EXPECT_EQ (delay.items[0].id, "ZQ-D-01");
    EXPECT_EQ (delay.items[19].id, "ZQ-D-20");
    for (const auto& item : delay.items)
    {
        EXPECT_DOUBLE_EQ (item.score, 0.75);
        EXPECT_EQ (item.reasons, juce::StringArray ({ "delay enabled" }));
    }

    // A negated effect keeps only presets whose delay flag is off. ZQ-N-02 has reverb on and still
    // qualifies.
    const auto noDelay = run (search, "no delay");
    EXPECT_EQ (ids (noDelay), juce::StringArray ({ "ZQ-N-01", "ZQ-N-02" }));
    EXPECT_EQ (noDelay.items[0].reasons, juce::StringArray ({ "No delay" }));

    // Both effects are required; "and" joins them rather than offering a choice.
    const auto both = run (search, "delay and reverb");
    EXPECT_EQ (ids (both), juce::StringArray ({ "ZQ-N-03" }));
    EXPECT_EQ (both.items[0].reasons, juce::StringArray ({ "delay enabled", "reverb enabled" }));
}

// Dry excludes delay, reverb and room. Other effects such as chorus are still allowed, so ZQ-3
// stays while ZQ-1 and ZQ-2 are dropped.
TEST (SearchRanking, DryKeepsOnlyPresetsWithoutDelayReverbAndRoom)
{
    const ToneSearch search (makeLibrary ({
        preset ("ZQ-1", { { "space", 0.0 } }, { "delay" }),
        preset ("ZQ-2", { { "space", 0.0 } }, { "room" }),
        withText (preset ("ZQ-3", { { "space", 0.0 } }, { "chorus" }), "Dry Paper", "", { "dry" }),
        preset ("ZQ-4", { { "space", 0.0 } }),
    }));
    const auto result = run (search, "dry");
    ASSERT_EQ (ids (result), juce::StringArray ({ "ZQ-3", "ZQ-4" }));
    EXPECT_DOUBLE_EQ (result.items[0].score, 1.0);
    EXPECT_DOUBLE_EQ (result.items[1].score, 0.875); // no "dry" in its words
    EXPECT_EQ (result.items[0].reasons, juce::StringArray ({ "space profile", "No delay", "No reverb", "No room" }));
}

// ZQ-A's description holds every query word, so it also scores 1.0. Only exactName puts ZQ-Z ahead
// of it.
TEST (SearchRanking, AnExactPresetNameComesFirstWithScoreOne)
{
    const ToneSearch search (makeLibrary ({
        withText (preset ("ZQ-A"), "Zora", "fenwa cista zora"),
        withText (preset ("ZQ-Z"), "Fenwa \u010Cista Zora", ""),
    }));
    // Each text differs from the name only in case, surrounding whitespace or letters that fold to
    // the same word. All of them must still count as the exact name.
    for (const char* text : { "fenwa \u010CISTA zora", "  FENWA CISTA ZORA\n", "Fenwa \u0427\u0438\u0441\u0442\u0430 Zora" })
    {
        const auto result = run (search, text);
        ASSERT_EQ (ids (result), juce::StringArray ({ "ZQ-Z", "ZQ-A" })) << text;
        EXPECT_TRUE (result.items[0].exactName);
        EXPECT_DOUBLE_EQ (result.items[0].score, 1.0);
        EXPECT_FALSE (result.items[1].exactName);
        EXPECT_DOUBLE_EQ (result.items[1].score, 1.0); // every word found in its text
    }
}

// Each text yields no concept and no word that appears in any preset's text. The search then
// returns Clarification with nothing filled in, rather than NoMatch.
TEST (SearchRanking, AskingWithoutConceptOrKnownWordNeedsClarification)
{
    const ToneSearch search (makeLibrary ({ withText (preset ("ZQ-1"), "Copper", "toplo"), preset ("ZQ-2") }));
    for (const char* text : { "xyzzy", "the guitar please", "no", "!!!" })
    {
        const auto result = run (search, text);
        EXPECT_EQ (result.status, "Clarification") << text;
        EXPECT_TRUE (result.items.empty());
        EXPECT_EQ (result.total, 0);
        EXPECT_TRUE (result.tier.isEmpty());
    }
}

// Without any concept, coverage is 0. Results found only through plain words are returned as
// LowConfidence in the Related tier.
TEST (SearchRanking, PlainWordsFoundInPresetTextsGiveLowConfidenceResults)
{
    const ToneSearch search (makeLibrary ({
        withText (preset ("ZQ-1"), "Copper Chords", ""),
        withText (preset ("ZQ-2"), "Night", "bakar i copper"),
        withText (preset ("ZQ-3"), "Other", ""),
    }));
    const auto result = run (search, "copper");
    EXPECT_EQ (result.intent.coverage, 0.0);
    EXPECT_EQ (result.tier, "Related");
    EXPECT_EQ (result.status, "LowConfidence");
    ASSERT_EQ (ids (result), juce::StringArray ({ "ZQ-1", "ZQ-2" }));
    EXPECT_DOUBLE_EQ (result.items[1].score, 1.0);

    // A word found in a preset counts even when the preset is not kept: no clarification, just no match.
    const auto partial = run (search, "copper plugh frob");
    // copper appears in ZQ-1 and ZQ-2, so the query is not unclear. But plugh and frob appear
    // nowhere, so no preset passes the keep threshold.
    EXPECT_EQ (partial.status, "NoMatch");
    EXPECT_EQ (partial.total, 0);
}

// One warm, dark preset yields the Strong tier for two concepts. Extra unknown words and a distant
// profile each lower the tier.
TEST (SearchRanking, TiersFollowTheTopScoreConceptCountAndCoverage)
{
    const ToneSearch search (makeLibrary ({ preset ("ZQ-1", { { "warmth", 0.8 }, { "brightness", 0.3 } }) }));

    const auto strong = run (search, "warm dark");
    EXPECT_EQ (strong.tier, "Strong");
    EXPECT_EQ (strong.status, "Results");

    // Coverage here is 2 of 7 words, which is 0.285714. Too little of the query is understood, so
    // the tier drops to Related and the status to LowConfidence.
    const auto poorlyCovered = run (search, "warm dark aaa bbb ccc ddd eee");
    EXPECT_NEAR (poorlyCovered.intent.coverage, 0.285714, 1e-12);
    EXPECT_EQ (poorlyCovered.tier, "Related");
    EXPECT_EQ (poorlyCovered.status, "LowConfidence");

    // A profile whose warmth and brightness run against the warm concept scores 0.4375. It is
    // still returned, but in the Exploratory tier.
    const ToneSearch farAway (makeLibrary ({ preset ("ZQ-1", { { "warmth", 0.3 }, { "brightness", 0.85 } }) }));
    const auto exploratory = run (farAway, "warm");
    EXPECT_DOUBLE_EQ (exploratory.items.at (0).score, 0.4375);
    EXPECT_EQ (exploratory.tier, "Exploratory");
    EXPECT_EQ (exploratory.status, "LowConfidence");
}

// The three warmth values lie just below, just above and well below 0.55. This shows whether a
// dimension counts as a reason or a difference is decided on the unrounded distance.
TEST (SearchRanking, ReasonLabelsUseTheExactDistanceAndListsTheRoundedOne)
{
    const ToneSearch search (makeLibrary ({
        preset ("ZQ-1", { { "warmth", 0.5499999 }, { "brightness", 0.35 } }),
        preset ("ZQ-2", { { "warmth", 0.5500001 }, { "brightness", 0.35 } }),
        preset ("ZQ-3", { { "warmth", 0.54 }, { "brightness", 0.35 } }),
    }));
    const auto result = run (search, "warm");
    // ZQ-1 comes before ZQ-2 because their scores tie after rounding and ties fall back to id
    // order.
    ASSERT_EQ (ids (result), juce::StringArray ({ "ZQ-1", "ZQ-2", "ZQ-3" })); // the first two both round to 0.765625
    EXPECT_EQ (result.items[0].reasons, juce::StringArray ({ "brightness profile", "warmth differs from preference" }));
    EXPECT_TRUE (result.items[0].differences.isEmpty());
    EXPECT_EQ (result.items[1].reasons, juce::StringArray ({ "brightness profile", "warmth profile" }));
    EXPECT_EQ (result.items[2].differences, juce::StringArray ({ "warmth differs from preference" }));
}

// Sets up one preset for each filter: a User source, no source key, searchAvailable false,
// searchAvailable true, and a Lead category. Every preset has delay on, so only the filters decide
// which ones are kept.
TEST (SearchFilters, CollectionsFavouritesCategoriesAndAvailability)
{
    auto user = preset ("user-1", {}, { "delay" });
    user.source = "User";
    auto unsourced = preset ("ZQ-U", {}, { "delay" });
    // With no source key, ZQ-U is treated as factory: it appears in the Factory view and not in My
    // Presets.
    unsourced.source = {};
    auto hidden = preset ("ZQ-H", {}, { "delay" });
    // ZQ-H is missing from every expected list, including Favorites where its id is listed.
    hidden.searchAvailable = false;
    auto shown = preset ("ZQ-S", {}, { "delay" });
    shown.searchAvailable = true;
    auto lead = preset ("ZQ-L", {}, { "delay" });
    lead.category = "Lead";
    const ToneSearch search (makeLibrary ({ user, unsourced, hidden, shown, lead }));

    EXPECT_EQ (ids (run (search, "delay")), juce::StringArray ({ "ZQ-L", "ZQ-S", "ZQ-U", "user-1" }));
    EXPECT_EQ (ids (run (search, "delay", "Factory")), juce::StringArray ({ "ZQ-L", "ZQ-S", "ZQ-U" }));
    EXPECT_EQ (ids (run (search, "delay", "My Presets")), juce::StringArray ({ "user-1" }));
    // Favourite ids are compared exactly: "zq-l" does not select ZQ-L, and the unavailable ZQ-H is
    // still filtered out.
    EXPECT_EQ (ids (run (search, "delay", "Favorites", { "ZQ-S", "ZQ-H", "zq-l" })), juce::StringArray ({ "ZQ-S" }));
    EXPECT_EQ (ids (run (search, "delay", "Installed", {}, {}, { "Lead" })), juce::StringArray ({ "ZQ-L" }));

    // An empty favourites list gives an empty Favorites view, which is NoMatch rather than
    // Invalid.
    EXPECT_EQ (run (search, "delay", "Favorites").status, "NoMatch");
    // View names are matched exactly. A different case, an unknown name or an empty string makes
    // the whole request Invalid.
    for (const char* view : { "Other", "installed", "" })
    {
        const auto result = run (search, "delay", view);
        EXPECT_EQ (result.status, "Invalid") << view;
        EXPECT_TRUE (result.items.empty());
    }

    // With a library that has no User presets, My Presets is a valid view with no matches.
    const ToneSearch factoryOnly (makeLibrary ({ preset ("ZQ-1", {}, { "delay" }) }));
    EXPECT_EQ (run (factoryOnly, "delay", "My Presets").status, "NoMatch");
}

// All three presets share one profile, so only bank and flags separate them.
TEST (SearchFilters, NegatedConceptsAvoidTheirBanksAndFeaturesMustMatch)
{
    const ToneSearch search (makeLibrary ({
        withBank (preset ("ZQ-LD", { { "tightness", 0.8 }, { "attack", 0.8 } }), "LD"),
        withBank (preset ("ZQ-RH", { { "tightness", 0.8 }, { "attack", 0.8 } }), "RH"),
        withBank (preset ("ZQ-CF", { { "tightness", 0.8 }, { "attack", 0.8 } }, { "chorus", "wide" }), "CF"),
    }));
    // The negated concept removes the preset in the LD bank, and the other two keep their library
    // order in the result.
    EXPECT_EQ (ids (run (search, "ne lead, nego ritam")), juce::StringArray ({ "ZQ-RH", "ZQ-CF" }));
    EXPECT_EQ (ids (run (search, "chorus")), juce::StringArray ({ "ZQ-CF" }));
    // ZQ-CF is the only preset with wide on, but it also has chorus on, which the query forbids.
    // No preset is left.
    EXPECT_EQ (ids (run (search, "wide without chorus")).size(), 0);
    EXPECT_EQ (run (search, "wide without chorus").status, "NoMatch");
}

TEST (SearchFilters, MissingFlagsCountAsOff)
{
    auto record = test::makePreset (preset ("ZQ-0"));
    // With no featureFlags object at all, every flag reads as off. delay then matches nothing
    // while "no delay" matches.
    record.getDynamicObject()->removeProperty ("featureFlags");
    juce::Array<juce::var> presets { record };
    const ToneSearch search { juce::var (presets) };
    EXPECT_EQ (run (search, "delay").status, "NoMatch");
    EXPECT_EQ (ids (run (search, "no delay")), juce::StringArray ({ "ZQ-0" }));
}

// The two presets get indexes from their library positions, and the item for the preset with no
// presetRevision key reports revision 1.
TEST (SearchResultShape, CarriesIndexIdNameAndRevision)
{
    auto revised = preset ("ZQ-2", {}, { "delay" });
    revised.presetRevision = 3;
    auto unrevised = preset ("ZQ-1", {}, { "delay" });
    // A void presetRevision makes makePreset leave the key out of the record.
    unrevised.presetRevision = juce::var();
    const ToneSearch search (makeLibrary ({ revised, unrevised }));

    const auto result = run (search, "delay");
    ASSERT_EQ (result.items.size(), 2u);
    // The items come out in id order, ZQ-1 then ZQ-2, which reverses their library order. So index
    // follows the library and not the result order.
    EXPECT_EQ (result.items[0].index, 1);
    EXPECT_EQ (result.items[0].revision, 1);
    EXPECT_EQ (result.items[1].index, 0);
    EXPECT_EQ (result.items[1].revision, 3);
    EXPECT_EQ (result.items[1].name, "Preset ZQ-2");

    // A default-built SearchResult starts with intent status "Parsed" and everything else empty.
    const SearchResult cleared;
    EXPECT_TRUE (cleared.status.isEmpty());
    EXPECT_TRUE (cleared.tier.isEmpty());
    EXPECT_EQ (cleared.intent.status, "Parsed");
    EXPECT_TRUE (cleared.items.empty());
    EXPECT_EQ (cleared.total, 0);
}

// Each text fails at parsing: it is empty, it contradicts itself, or it has too many lines. The
// status is copied from the intent and no items, total or tier are filled in.
TEST (SearchStatuses, ParseOutcomesReturnBeforeAnyPresetIsScored)
{
    const ToneSearch search (makeLibrary ({ preset ("ZQ-1", {}, { "delay", "reverb" }) }));
    const struct
    {
        const char* text;
        const char* status;
    } cases[] = { { "", "Empty" }, { "bright but not bright", "Clarification" }, { "dry with reverb", "Clarification" },
                  { "a\nb\nc\nd\ne\nf", "Invalid" } };
    for (const auto& c : cases)
    {
        const auto result = run (search, c.text);
        EXPECT_EQ (result.status, c.status) << c.text;
        EXPECT_EQ (result.intent.status, c.status);
        EXPECT_TRUE (result.items.empty());
        EXPECT_EQ (result.total, 0);
        EXPECT_TRUE (result.tier.isEmpty());
    }
    // An unknown chip makes the request Invalid even though the query text is valid.
    EXPECT_EQ (run (search, "warm", "Installed", {}, { "nope" }).status, "Invalid");
}

// The library mixes entries that are not preset records (void, a number, a string), a NaN profile
// value, a string where the profile object belongs, and one well-formed preset.
TEST (SearchRobustness, OddLibrariesAndTextsNeverCrash)
{
    auto notANumber = preset ("ZQ-NAN", { { "warmth", std::numeric_limits<double>::quiet_NaN() } });
    auto textProfile = test::makePreset (preset ("ZQ-TXT"));
    textProfile.getDynamicObject()->setProperty ("searchProfile", "warm");
    juce::Array<juce::var> presets { juce::var(), juce::var (7), juce::var ("preset"), test::makePreset (notANumber),
                                     textProfile, test::makePreset (preset ("ZQ-OK", { { "warmth", 0.8 }, { "brightness", 0.35 } })) };
    const ToneSearch search { juce::var (presets) };
    // getPresetWords returns one entry for each library element, including the three that are not
    // records.
    EXPECT_EQ (search.getPresetWords().size(), 6u);

    // A text where the profile should be reads as all zeros; a NaN value is never ranked.
    const auto result = run (search, "warm");
    EXPECT_EQ (ids (result), juce::StringArray ({ "ZQ-OK", "ZQ-TXT" }));

    const char malformed[] = "warm \xFF\xFE \xED\xA0\x80 \xF4\x90\x80\x80";
    const juce::String texts[] = { juce::String::fromUTF8 (malformed, static_cast<int> (sizeof (malformed) - 1)),
                                   juce::String::repeatedString ("delay ", 2 * 1024 * 1024),
                                   utf8 ("\u0301\u0301"),
                                   utf8 (".,;!"),
                                   utf8 ("\u0442\u043E\u043F\u043B\u043E warm \u6E29\u304B\u3044 \u03B6\u03B5\u03C3\u03C4\u03CC") };
    for (const auto& text : texts)
        for (const char* view : { "Installed", "Favorites" })
        {
            // Each text is run in both an unfiltered view and a Favorites view with no favourites,
            // which must still return a non-empty status.
            const auto r = search.search (text, view, {}, {}, {});
            EXPECT_TRUE (r.status.isNotEmpty());
            // The 20-item cap also holds for the roughly 12 MB delay text.
            EXPECT_LE (r.items.size(), 20u);
        }

    // A library var that is not an array acts as an empty library: NoMatch rather than a failure.
    const ToneSearch notAnArray { juce::var ("library") };
    EXPECT_EQ (run (notAnArray, "delay").status, "NoMatch");
}

// Whitespace-only text with a chip still searches: the chip becomes the concept "clean+". An empty
// preset name must not count as an exact match for the blank text.
TEST (SearchRanking, BlankTextWithChipsNamesNoPreset)
{
    auto unnamed = preset ("ZQ-1", { { "gain", 0.08 }, { "dynamics", 0.8 } });
    unnamed.name = {};
    const ToneSearch search (makeLibrary ({ unnamed }));
    const auto result = search.search ("  ", "Installed", {}, {}, { "clean" });
    EXPECT_EQ (result.intent.concepts, juce::StringArray ({ "clean+" }));
    ASSERT_EQ (result.items.size(), 1u);
    EXPECT_FALSE (result.items[0].exactName);
    EXPECT_DOUBLE_EQ (result.items[0].score, 0.7);
}
} // namespace
} // namespace fenwa

namespace fenwa
{
namespace
{
// Forty presets vary their description, warmth, gain and delay flag by i modulo 2, 10, 7 and 3, so
// the four queries rank many of them differently.
TEST (SearchConcurrency, ThreadsSharingOneSearchGetTheSameResults)
{
    std::vector<test::PresetSpec> specs;
    for (int i = 0; i < 40; ++i)
    {
        auto spec = test::PresetSpec {};
        spec.id = juce::String::formatted ("ZQ-%02d", i);
        spec.name = "Preset " + juce::String (i);
        spec.description = i % 2 == 0 ? "topao i cist" : "tamni ritam";
        spec.profile = { { "warmth", (i % 10) / 10.0 }, { "gain", (i % 7) / 7.0 } };
        spec.flagsOn = i % 3 == 0 ? juce::StringArray { "delay" } : juce::StringArray {};
        specs.push_back (spec);
    }
    // The search is shared as const, so every thread goes through the const parse and search
    // members at the same time.
    const auto search = std::make_shared<const ToneSearch> (test::makeLibrary (specs));
    const juce::StringArray texts { "warm clean without delay", "tamni ritam", "delay", "Preset 7" };

    std::vector<juce::StringArray> expected;
    for (const auto& text : texts)
        expected.push_back (test::ids (search->search (text, "Installed", {}, {}, {})));

    // Mismatches are counted rather than asserted inside the threads, and checked once after all
    // threads have been joined.
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t]
                              {
                                  for (int round = 0; round < 50; ++round)
                                  {
                                      // Offsetting by the thread number makes the threads run
                                      // different queries in the same round.
                                      const int which = (t + round) % texts.size();
                                      // parse is called between searches, so any state it shares
                                      // with search is exercised concurrently.
                                      search->parse (texts[which], { "warm" });
                                      if (test::ids (search->search (texts[which], "Installed", {}, {}, {})) != expected[static_cast<size_t> (which)])
                                          ++mismatches;
                                  }
                              });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (mismatches.load(), 0);
}
} // namespace
} // namespace fenwa
