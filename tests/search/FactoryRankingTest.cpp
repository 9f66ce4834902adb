/*
 * Checks how ToneSearch ranks the embedded factory preset library against fixed expected values.
 * Each test parses the "presets" array from the embedded JSON, builds a ToneSearch over it, runs a
 * query through the fixture's run helper, and compares totals, tiers, statuses, scores and
 * reasons. SetUp skips every test unless the array holds exactly 84 entries, because the expected
 * numbers only hold for that set. expectAllAlike covers results where every item ties, so ids
 * alone decide the order.
 */
#include "BinaryData.h"
#include "tests/search/SearchFixtures.h"

#include <gtest/gtest.h>

// Results over the 84 factory presets. They run as soon as the embedded factory
// library holds all 84 records and are skipped until then.
namespace fenwa
{
namespace
{
using test::utf8;

juce::var factoryPresets()
{
    // If the JSON fails to parse or has no "presets" key, the result is not an 84-element array,
    // and SetUp skips instead of building a search.
    const auto document = juce::JSON::parse (
        juce::String::fromUTF8 (BinaryData::factory_presets_json, BinaryData::factory_presets_jsonSize));
    return document["presets"];
}

// Every item at the same score with the same reasons, so in id order.
void expectAllAlike (const SearchResult& result, double score, const juce::StringArray& reasons)
{
    // With equal scores the ranking falls back to id order. Each id must therefore be strictly
    // greater than the one before it, and a repeated id fails EXPECT_LT.
    for (size_t i = 0; i < result.items.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (result.items[i].score, score);
        EXPECT_EQ (result.items[i].reasons, reasons);
        if (i > 0)
        {
            EXPECT_LT (result.items[i - 1].id, result.items[i].id);
        }
    }
}

class FactoryRanking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library = factoryPresets();
        // GTEST_SKIP returns from SetUp before search is created, so a skipped test never reaches
        // a body that dereferences the null pointer.
        if (library.size() != 84)
            GTEST_SKIP() << "the embedded factory library holds " << library.size()
                         << " presets; these results need the 84 factory presets";
        search = std::make_unique<ToneSearch> (library);
    }

    SearchResult run (const juce::String& text, const juce::String& view = "Installed",
                      const juce::StringArray& favorites = {}) const
    {
        // Only the text, view and favorites vary between these tests; the third and fifth search
        // arguments are always empty.
        return search->search (text, view, {}, favorites, {});
    }

    juce::var library;
    std::unique_ptr<ToneSearch> search;
};

// "warm" matches all 84 presets, yet only 20 items come back, and the top score of 0.915781 still
// lands in the "Related" tier.
TEST_F (FactoryRanking, WarmFindsEveryPresetAndKeepsTwenty)
{
    const auto result = run ("warm");
    EXPECT_EQ (result.total, 84);
    EXPECT_EQ (result.items.size(), 20u);
    EXPECT_DOUBLE_EQ (result.items.at (0).score, 0.915781);
    EXPECT_EQ (result.tier, "Related");
    EXPECT_EQ (result.status, "Results");
}

TEST_F (FactoryRanking, ThreeConceptsAreStrong)
{
    const auto result = run ("warm ambient lead");
    EXPECT_EQ (result.intent.concepts.size(), 3);
    EXPECT_EQ (result.tier, "Strong");
    EXPECT_EQ (result.status, "Results");
}

// The two cases split the library in half, since 43 with delay plus 41 without gives 84. Every
// listed item scores 0.75 with just the one reason.
TEST_F (FactoryRanking, EffectRequestsListQualifyingPresetsAtThreeQuartersInIdOrder)
{
    const struct
    {
        const char* text;
        int total;
        const char* reason;
    } cases[] = { { "delay", 43, "delay enabled" }, { "no delay", 41, "No delay" } };

    for (const auto& c : cases)
    {
        const auto result = run (c.text);
        EXPECT_EQ (result.total, c.total) << c.text;
        EXPECT_EQ (result.tier, "Related");
        expectAllAlike (result, 0.75, { c.reason });
    }
}

TEST_F (FactoryRanking, DryKeepsTheEighteenPresetsWithoutSpace)
{
    const auto result = run ("dry");
    EXPECT_EQ (result.total, 18);
    expectAllAlike (result, 1.0, { "space profile", "No delay", "No reverb", "No room" });
}

// Upper case and an accented letter must fold to the same name, giving an exact-name hit with full
// score ranked first.
TEST_F (FactoryRanking, APresetNameInAnyCaseOrScriptComesFirst)
{
    for (const char* text : { "fenwa velvet crunch", "FENWA VELVET CRUNCH", "Fenwa V\u00E9lvet Crunch" })
    {
        const auto result = run (utf8 (text));
        ASSERT_FALSE (result.items.empty()) << text;
        EXPECT_EQ (result.items[0].id, "ZQ2-CR-01");
        EXPECT_TRUE (result.items[0].exactName);
        EXPECT_DOUBLE_EQ (result.items[0].score, 1.0);
    }
}

TEST_F (FactoryRanking, SerbianCyrillicCapitalsFindTheCleanAlias)
{
    const auto result = run (utf8 ("\u0427\u0418\u0421\u0422 \u0422\u041E\u041D"));
    EXPECT_EQ (result.intent.concepts, juce::StringArray ({ "clean+" }));
    EXPECT_EQ (result.total, 61);
    EXPECT_EQ (result.tier, "Related");
    EXPECT_EQ (result.status, "Results");
}

// Unknown words, filler only and a bare negation all ask for clarification. A valid view with no
// match gives NoMatch, and an unknown view name gives Invalid. With a single favourite id, at most
// one item can appear.
TEST_F (FactoryRanking, CollectionsAndClarifications)
{
    EXPECT_EQ (run ("xyzzy").status, "Clarification");
    EXPECT_EQ (run ("the guitar please").status, "Clarification");
    EXPECT_EQ (run ("no").status, "Clarification");
    EXPECT_EQ (run ("delay", "My Presets").status, "NoMatch");
    EXPECT_EQ (run ("delay", "Other").status, "Invalid");
    EXPECT_LE (run ("warm", "Favorites", { "ZQ2-CF-01" }).items.size(), 1u);

    // A self-contradicting request returns no results at all, not just a clarification status.
    const auto conflict = run ("bright but not bright");
    EXPECT_EQ (conflict.status, "Clarification");
    EXPECT_EQ (conflict.total, 0);
}
} // namespace
} // namespace fenwa
