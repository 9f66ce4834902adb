// The embedded factory catalogue, record by record, against the rules every factory preset follows.

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "core/PresetRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
// Parses the embedded factory data once, on the first call, and hands every later caller the same
// var, so all tests in this file share one parse.
const juce::var& catalogue()
{
    static const juce::var parsed = fenwa::factoryData();
    return parsed;
}

// Falls back to a static empty array when the data has no "presets" array, so the loops below run
// zero times and the count checks report the failure instead of a null pointer being dereferenced.
const juce::Array<juce::var>& records()
{
    static const juce::Array<juce::var> empty;
    const auto* array = catalogue()["presets"].getArray();
    return array != nullptr ? *array : empty;
}

// Linear search by id; on a miss it records a non-fatal gtest failure and returns a void var, so
// the calling test keeps running and its per-field checks fail too.
const juce::var& recordWithId (const juce::String& id)
{
    for (const auto& record : records())
        if (record["id"].toString() == id)
            return record;
    static const juce::var none;
    ADD_FAILURE() << "no record " << id;
    return none;
}

// Property names in stored order, which JUCE's DynamicObject keeps as inserted, so comparing with
// a StringArray checks order as well as membership; anything that is not an object gives an empty
// list.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add (property.name.toString());
    return keys;
}

// A missing property is a void var, which converts to 0.0.
double number (const juce::var& object, const char* key)
{
    return (double) object[juce::Identifier (key)];
}

// The 27 top-level keys a record must have, in exactly this order.
const juce::StringArray recordKeys { "schemaVersion", "dspModelVersion", "id", "presetRevision", "name",
    "bank", "bankCode", "category", "focus", "designer", "source", "description", "tags", "pickup",
    "character", "searchProfile", "profileSource", "featureFlags", "searchAvailable", "availabilityNote",
    "visualVariant", "thumbnailRef", "parameters", "authoredOverrides", "resourceRefs", "createdAt",
    "version" };

const juce::StringArray profileKeys { "gain", "warmth", "brightness", "body", "space", "width", "attack",
    "tightness", "sustain", "motion", "shimmer", "dynamics" };

// Flag names in stored order; the tag test appends set flags in this order, and the derived-flag
// test pairs them by position with the fields of deriveFeatureFlags' result.
const juce::StringArray flagKeys { "chorus", "delay", "reverb", "room", "shimmer", "tremolo", "motion",
    "mono", "wide" };

// Registry ids that a preset does not store; the remaining registry entries, in registry order,
// must be exactly the parameter keys of every record.
const std::set<juce::String> notStored { "visual.ampVariant", "global.bypass", "tempo.source",
    "engine.quality", "engine.oversampling" };

// One bank of twelve presets: text every record in the bank repeats, then per slot the preset name
// and its visual variant, which must be 0, 1 or 2 because it indexes the three thumbnail names.
struct BankRow
{
    const char* code;
    const char* name;
    const char* category;
    const char* focus;
    const char* pickup;
    const char* presets[12];
    int variants[12];
};

// Banks in catalogue order; seven banks of twelve give the 84 records, and record k belongs to
// bank k / 12, slot k % 12.
const BankRow banks[] = {
    { "CF", "Living Clean", "Clean", "clean/fingerstyle", "single-coil neck / split middle",
      { "Fenwa Bloom Clean", "Fenwa Morning Coffee", "Fenwa Ivory Strings", "Fenwa Clear Branches",
        "Fenwa Dry Paper", "Fenwa Glass Touch", "Fenwa Soft Grain", "Fenwa Tapping Dew",
        "Fenwa Wide Canopy", "Fenwa Single Lantern", "Fenwa Plucked Copper", "Fenwa Living Air" },
      { 0, 1, 2, 0, 1, 0, 1, 2, 0, 1, 2, 0 } },
    { "MA", "Precision Forms", "Drive", "modern articulate", "split bridge / medium-output humbucker",
      { "Fenwa Exact Lines", "Fenwa Bronze Tap", "Fenwa Split Current", "Fenwa Staccato Roots",
        "Fenwa Copper Snap", "Fenwa Fine Edges", "Fenwa Hybrid Flame", "Fenwa Geometric Pulse",
        "Fenwa Clear Alloy", "Fenwa Dry Precision", "Fenwa Wide Filigree", "Fenwa Harmonic Frame" },
      { 0, 2, 1, 0, 1, 2, 0, 2, 1, 0, 2, 1 } },
    { "CR", "Copper Breakup", "Crunch", "crunch", "neck/bridge humbucker, guitar volume 6\xe2\x80\x93" "10",
      { "Fenwa Velvet Crunch", "Fenwa Walnut Breakup", "Fenwa Copper Chords", "Fenwa Late Night Crunch",
        "Fenwa Sunset Drive", "Fenwa Bronze Rake", "Fenwa Warm Ash", "Fenwa Paper Rhythm",
        "Fenwa Amber Current", "Fenwa Touchwood", "Fenwa Thick Branch", "Fenwa Silver Edge" },
      { 1, 1, 2, 0, 1, 2, 0, 1, 2, 1, 0, 2 } },
    { "RH", "Rooted Rhythm", "Drive", "rhythm", "bridge humbucker, standard/drop/7-string",
      { "Fenwa Granite Drive", "Fenwa Black Roots", "Fenwa Low Timber", "Fenwa Cut Stone",
        "Fenwa Mid Foundation", "Fenwa Iron Canopy", "Fenwa Open Fenwas", "Fenwa Seventh Ground",
        "Fenwa Rhythm Left", "Fenwa Rhythm Right", "Fenwa Mono Monolith", "Fenwa Bronze Resistance" },
      { 0, 2, 1, 0, 2, 0, 1, 2, 0, 1, 2, 2 } },
    { "LD", "Singing Bronze", "Lead", "lead", "neck/bridge humbucker",
      { "Fenwa Red Desert Solo", "Fenwa Silk Sustain", "Fenwa Bronze Voice", "Fenwa Lantern Flight",
        "Fenwa Neck Horizon", "Fenwa Fast Flame", "Fenwa Wide Gold", "Fenwa Dark Ribbon",
        "Fenwa Bare Solo", "Fenwa Gentle Fire", "Fenwa Long Arc", "Fenwa Final Bronze" },
      { 2, 1, 2, 0, 1, 0, 2, 1, 0, 1, 2, 0 } },
    { "AM", "Still Horizons", "Ambient", "ambient", "single-coil / split, sustained chords",
      { "Fenwa Glass Horizon", "Fenwa Cloud Walker", "Fenwa Still Lake", "Fenwa Golden Mist",
        "Fenwa Moon Canopy", "Fenwa Distant Bonsai", "Fenwa Red Horizon", "Fenwa Quiet Temple",
        "Fenwa Clear Rain", "Fenwa Slow Season", "Fenwa Afterglow", "Fenwa Soft Air" },
      { 0, 1, 2, 1, 0, 2, 0, 1, 2, 1, 0, 2 } },
    { "EX", "Unbound Motion", "Experimental", "experimental", "single/split/humbucker; texture and motion",
      { "Fenwa Neon Tremolo", "Fenwa Bronze Infinity", "Fenwa Glass Fracture", "Fenwa Mono Ink",
        "Fenwa Prism Delay", "Fenwa Hollow Moon", "Fenwa Shimmer Thread", "Fenwa Rapid Leaves",
        "Fenwa Split Reflection", "Fenwa Broken Geometry", "Fenwa Indie Lantern", "Fenwa Fenwa Echoes" },
      { 0, 2, 0, 1, 2, 0, 1, 2, 0, 2, 1, 0 } },
};

// Values that every factory record must store identically, compared exactly against each record's
// parameters.
const std::map<juce::String, double> sharedValues {
    { "input.trim", 0 }, { "gate.range", 60 }, { "input.impedance", 1 }, { "input.mode", 0 },
    { "input.phase", 0 }, { "input.mono", 0 }, { "amp.enabled", 1 }, { "amp.level", 0 },
    { "cab.enabled", 1 }, { "cab.mic2", 1 }, { "cab.roomSize", 1 }, { "cab.level", 0 },
    { "chorus.depth", 60 }, { "chorus.lowcut", 120 }, { "chorus.highcut", 7500 }, { "delay.time", 375 },
    { "delay.sync", 1 }, { "delay.lowcut", 150 }, { "mod.enabled", 1 }, { "output.width", 100 },
    { "output.mix", 100 }, { "output.phase", 0 }, { "output.limiter", 1 }, { "output.ceiling", -1 },
    { "output.routing", 0 }, { "output.dither", 0 }, { "tempo.bpm", 120 } };

// A missing flag, or a missing featureFlags object, converts to false.
bool flag (const juce::var& record, const char* name)
{
    return (bool) record["featureFlags"][juce::Identifier (name)];
}
} // namespace

// The header count, the real array size and the bank table below must all agree on 84.
TEST (FactoryCatalogue, FileHeaderAndCount)
{
    const auto& file = catalogue();
    ASSERT_TRUE (file.isObject());
    EXPECT_EQ ((int) file["schemaVersion"], 1);
    EXPECT_EQ (file["libraryVersion"].toString(), "2.0.0-design");
    EXPECT_EQ ((int) file["count"], 84);
    EXPECT_EQ (file["status"].toString(), "unvoiced design catalog, not shipped plugin content");
    EXPECT_EQ (records().size(), 84);
}

// The keys are compared as an ordered list, so a record with the right keys in another order fails
// too.
TEST (FactoryCatalogue, EveryRecordHasTheTwentySevenKeysInOrderWithTheFactoryConstants)
{
    for (const auto& r : records())
    {
        SCOPED_TRACE (r["id"].toString());
        EXPECT_EQ (keysOf (r), recordKeys);
        // isInt rejects a schemaVersion stored as a floating-point number, which would still
        // compare equal to 1 after the cast.
        EXPECT_TRUE (r["schemaVersion"].isInt());
        EXPECT_EQ ((int) r["schemaVersion"], 1);
        EXPECT_EQ (r["dspModelVersion"].toString(), "qorv-fenwa-1");
        EXPECT_EQ ((int) r["presetRevision"], 1);
        EXPECT_EQ (r["designer"].toString(), "Ostrel");
        EXPECT_EQ (r["source"].toString(), "Factory");
        EXPECT_EQ (r["profileSource"].toString(), "design-seed");
        EXPECT_TRUE (r["searchAvailable"].isBool() && (bool) r["searchAvailable"]);
        EXPECT_EQ (r["availabilityNote"].toString(), "Design catalog eligible; runtime must require final resources.");
        EXPECT_EQ (r["createdAt"].toString(), "2026-09-24");
        EXPECT_EQ (r["version"].toString(), "2.0.0-design");
        EXPECT_FALSE (r.hasProperty ("artistCollection"));
    }
}

TEST (FactoryCatalogue, BanksNamesAndAppearancesInOrder)
{
    const char* thumbnails[] = { "scene.amp.obsidian", "scene.amp.walnut", "scene.amp.bronze" };
    ASSERT_EQ (records().size(), 84);
    int index = 0;
    for (const auto& bank : banks)
        for (int n = 0; n < 12; ++n, ++index)
        {
            const auto& r = records().getReference (index);
            // The slot is one-based and padded to two digits, so the fifth record of bank CR must
            // have the id ZQ2-CR-05.
            const auto id = juce::String ("ZQ2-") + bank.code + "-" + juce::String (n + 1).paddedLeft ('0', 2);
            SCOPED_TRACE (id);
            EXPECT_EQ (r["id"].toString(), id);
            EXPECT_EQ (r["name"].toString(), bank.presets[n]);
            EXPECT_EQ (r["bankCode"].toString(), bank.code);
            EXPECT_EQ (r["bank"].toString(), bank.name);
            EXPECT_EQ (r["category"].toString(), bank.category);
            EXPECT_EQ (r["focus"].toString(), bank.focus);
            // The pickup text holds UTF-8 bytes, so it is decoded with fromUTF8 before comparing
            // it with the stored string.
            EXPECT_EQ (r["pickup"].toString(), juce::String::fromUTF8 (bank.pickup));
            EXPECT_TRUE (r["visualVariant"].isInt());
            EXPECT_EQ ((int) r["visualVariant"], bank.variants[n]);
            EXPECT_EQ (r["thumbnailRef"].toString(), thumbnails[bank.variants[n]]);
        }
}

TEST (FactoryCatalogue, ParametersAreTheStoredRegistryIdsWithinRangeAndOnStep)
{
    juce::StringArray storedIds;
    for (const auto& p : fenwa::registry())
        if (notStored.count (p.id) == 0)
            storedIds.add (p.id);
    // Fails first whenever a parameter is added to or dropped from the registry, or the notStored
    // set changes.
    ASSERT_EQ (storedIds.size(), 79);

    for (const auto& r : records())
    {
        SCOPED_TRACE (r["id"].toString());
        const auto& params = r["parameters"];
        // Exactly the stored ids in registry order, with no extras.
        ASSERT_EQ (keysOf (params), storedIds);
        for (const auto& id : storedIds)
        {
            const auto& p = fenwa::registry()[(size_t) fenwa::indexOf (id)];
            // The value is cast to float because the range checks and snapping below work in
            // single precision.
            const auto value = (float) (double) params[juce::Identifier (id)];
            EXPECT_GE (value, p.min) << id.toStdString();
            EXPECT_LE (value, p.max) << id.toStdString();
            // Snapping to a legal value must leave the value where it is, which means it lies on
            // the parameter's step; the tolerance becomes relative above magnitude 1, for example
            // 0.75 for a value of 7500.
            EXPECT_NEAR (p.range().snapToLegalValue (value), value, 1.0e-4f * std::max (1.0f, std::abs (value)))
                << id.toStdString() << " is off its step";
        }
        for (const auto& [id, shared] : sharedValues)
            EXPECT_EQ (number (params, id.toRawUTF8()), shared) << id.toStdString();
        const auto model = number (params, "cab.model");
        // Only 0, 1 and 2 are allowed, because CabinetReferenceFollowsTheModel uses the model to
        // index a three-entry table.
        EXPECT_TRUE (model == 0 || model == 1 || model == 2);

        const auto& overrides = r["authoredOverrides"];
        ASSERT_TRUE (overrides.isObject());
        // Each authored override must hold the value already stored under parameters, never a
        // different one.
        for (const auto& id : keysOf (overrides))
            EXPECT_EQ (number (overrides, id.toRawUTF8()), number (params, id.toRawUTF8())) << id.toStdString();
    }
}

// Exact values for sample records; row[c] is paired with columns[c], so each row needs exactly one
// entry per column, in column order.
TEST (FactoryCatalogue, BindingParameterRows)
{
    const char* columns[] = { "amp.gain", "amp.channel", "amp.bass", "amp.middle", "amp.treble", "amp.presence",
        "amp.master", "cab.model", "cab.room", "chorus.enabled", "chorus.mix", "delay.enabled", "delay.mix",
        "delay.feedback", "reverb.enabled", "reverb.type", "reverb.decay", "reverb.mix", "mod.tremDepth",
        "mod.motion", "mod.shimmer", "output.mono", "gate.threshold" };
    // ZQ2-RH-01 and ZQ2-RH-11 differ only in amp.gain, bass, middle, output.mono and
    // gate.threshold.
    const std::map<juce::String, std::vector<double>> rows {
        { "ZQ2-CF-01", { 3.2, 0, 4.2, 5.6, 6, 5.1, -3, 0, 12, 1, 18, 0, 20, 30, 1, 0, 1.3, 18, 0, 0, 0, 0, -74 } },
        { "ZQ2-MA-01", { 3.4, 1, 2.8, 6.8, 6.4, 5.7, -5, 0, 5, 0, 40, 1, 9, 22, 1, 1, 1.3, 8, 0, 0, 0, 0, -62 } },
        { "ZQ2-CR-01", { 3.5, 1, 4.7, 6.6, 4.6, 4.3, -3, 1, 6, 0, 40, 0, 20, 30, 1, 0, 1.2, 9, 0, 0, 0, 0, -67 } },
        { "ZQ2-RH-01", { 6.4, 1, 3.5, 6, 6, 5.2, -6, 2, 0, 0, 40, 0, 20, 30, 0, 1, 2.4, 18, 0, 0, 0, 0, -50 } },
        { "ZQ2-RH-11", { 6.7, 1, 3.6, 5.8, 6, 5.2, -6, 2, 0, 0, 40, 0, 20, 30, 0, 1, 2.4, 18, 0, 0, 0, 1, -48 } },
        { "ZQ2-LD-01", { 7.2, 1, 3.4, 7.4, 5.6, 4.8, -5, 2, 6, 0, 40, 1, 24, 34, 1, 1, 2.5, 18, 0, 0, 0, 0, -66 } },
        { "ZQ2-AM-01", { 3.1, 0, 3.5, 5.6, 6, 5, -3, 0, 18, 1, 22, 1, 26, 45, 1, 2, 7.5, 44, 0, 0, 24, 0, -82 } },
        { "ZQ2-EX-01", { 4.2, 0, 3.2, 6, 6.5, 5.5, -5, 1, 12, 1, 30, 1, 15, 42, 1, 2, 4.5, 23, 82, 30, 0, 0, -76 } },
        { "ZQ2-EX-07", { 4.2, 0, 3.2, 6, 6.5, 5.5, -5, 1, 12, 1, 30, 1, 17, 42, 1, 2, 8, 62, 0, 30, 88, 0, -76 } },
    };
    for (const auto& [id, row] : rows)
    {
        SCOPED_TRACE (id);
        const auto& params = recordWithId (id)["parameters"];
        for (size_t c = 0; c < row.size(); ++c)
            EXPECT_EQ (number (params, columns[c]), row[c]) << columns[c];
    }
}

TEST (FactoryCatalogue, BindingSearchProfilesAndCharacters)
{
    // Profiles are compared with exact double equality, so the stored JSON decimals must parse to
    // the same doubles as these literals; the int vector follows characterKeys.
    const std::map<juce::String, std::pair<std::vector<double>, std::vector<int>>> rows {
        { "ZQ2-CF-01", { { 0.112, 0.58, 0.68, 0.52, 0.2855, 0.622, 0.7, 0.55, 0.3, 0.036, 0, 0.85 }, { 89, 58, 68, 52, 29 } } },
        { "ZQ2-MA-01", { { 0.46, 0.42, 0.76, 0.55, 0.1965, 0.566, 0.9, 0.85, 0.55, 0, 0, 0.65 }, { 54, 42, 76, 55, 20 } } },
        { "ZQ2-CR-01", { { 0.47, 0.7225, 0.465, 0.7, 0.162, 0.568, 0.65, 0.6, 0.55, 0, 0, 0.72 }, { 53, 72, 46, 70, 16 } } },
        { "ZQ2-RH-01", { { 0.76, 0.44, 0.66, 0.78, 0, 0, 0.9, 0.93, 0.65, 0, 0, 0.4 }, { 24, 44, 66, 78, 0 } } },
        { "ZQ2-LD-01", { { 0.84, 0.66, 0.6, 0.73, 0.4355, 0.586, 0.65, 0.65, 0.92, 0, 0, 0.45 }, { 16, 66, 60, 73, 44 } } },
        { "ZQ2-AM-01", { { 0.1085, 0.6, 0.62, 0.52, 0.9565, 0.742, 0.5, 0.35, 0.55, 0.044, 0.24, 0.8 }, { 89, 60, 62, 52, 96 } } },
        { "ZQ2-EX-01", { { 0.147, 0.5, 0.72, 0.5, 0.5325, 0.731, 0.6, 0.4, 0.65, 0.77, 0, 0.6 }, { 85, 50, 72, 50, 53 } } },
    };
    const char* characterKeys[] = { "clean", "warmth", "brightness", "body", "ambience" };
    for (const auto& [id, row] : rows)
    {
        SCOPED_TRACE (id);
        const auto& r = recordWithId (id);
        EXPECT_EQ (keysOf (r["searchProfile"]), profileKeys);
        for (int k = 0; k < profileKeys.size(); ++k)
            EXPECT_EQ (number (r["searchProfile"], profileKeys[k].toRawUTF8()), row.first[(size_t) k]) << profileKeys[k];
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (number (r["character"], characterKeys[k]), row.second[(size_t) k]) << characterKeys[k];
    }
}

TEST (FactoryCatalogue, CharacterIsTheProfileInWholePercent)
{
    // Whole numbers, halves to even: 46.5 gives 46, as the brightness 0.465 of ZQ2-CR-01 shows.
    auto percent = [] (double x) { return std::nearbyint (100.0 * x); };
    for (const auto& r : records())
    {
        SCOPED_TRACE (r["id"].toString());
        const auto& p = r["searchProfile"];
        const auto& c = r["character"];
        EXPECT_EQ (keysOf (c), juce::StringArray ({ "clean", "warmth", "brightness", "body", "ambience" }));
        // Clean is the complement of the gain dimension: gain 0.112 gives 88.8, rounded to 89, as
        // the row for ZQ2-CF-01 expects.
        EXPECT_EQ (number (c, "clean"), std::nearbyint (100.0 * (1.0 - number (p, "gain"))));
        EXPECT_EQ (number (c, "warmth"), percent (number (p, "warmth")));
        EXPECT_EQ (number (c, "brightness"), percent (number (p, "brightness")));
        EXPECT_EQ (number (c, "body"), percent (number (p, "body")));
        // Ambience comes from the space dimension; there is no stored profile key named ambience.
        EXPECT_EQ (number (c, "ambience"), percent (number (p, "space")));
    }
}

TEST (FactoryCatalogue, ProfilesDescribeWhatTheParametersDo)
{
    int delays = 0, dry = 0;
    for (const auto& r : records())
    {
        SCOPED_TRACE (r["id"].toString());
        const auto& p = r["searchProfile"];
        const auto& params = r["parameters"];
        for (const auto& key : profileKeys)
        {
            EXPECT_GE (number (p, key.toRawUTF8()), 0.0);
            EXPECT_LE (number (p, key.toRawUTF8()), 1.0);
        }
        // Space must be zero exactly when none of delay, reverb or room is flagged, and nonzero
        // otherwise.
        const bool spatial = flag (r, "delay") || flag (r, "reverb") || flag (r, "room");
        EXPECT_EQ (number (p, "space") == 0.0, ! spatial) << "space 0 exactly where delay, reverb and room are off";
        EXPECT_EQ (number (p, "shimmer") > 0.0, flag (r, "shimmer"));
        // Motion must be positive exactly when any of chorus, tremolo or motion is flagged.
        EXPECT_EQ (number (p, "motion") > 0.0, flag (r, "chorus") || flag (r, "tremolo") || flag (r, "motion"));
        if (flag (r, "mono"))
        {
            EXPECT_EQ (number (p, "width"), 0.0);
        }

        // The gain dimension follows the amp: the drive channel starts where the clean one ends.
        const auto gain = number (params, "amp.gain");
        // Channel above 0.5 counts as the drive channel: ZQ2-MA-01 with gain 3.4 expects 0.12 +
        // 0.34 = 0.46, while ZQ2-CF-01 on the clean channel with gain 3.2 expects 0.035 * 3.2 =
        // 0.112, matching their stored profiles.
        const auto expected = number (params, "amp.channel") > 0.5 ? 0.12 + 0.1 * gain : 0.035 * gain;
        EXPECT_NEAR (number (p, "gain"), expected, 1.0e-9);

        delays += flag (r, "delay") ? 1 : 0;
        dry += spatial ? 0 : 1;
    }
    // Catalogue-wide totals: 43 records with delay, and 18 with none of delay, reverb or room.
    EXPECT_EQ (delays, 43);
    EXPECT_EQ (dry, 18);
}

TEST (FactoryCatalogue, TagsAreFocusFlagsAndToneWords)
{
    for (const auto& r : records())
    {
        SCOPED_TRACE (r["id"].toString());
        const auto& p = r["searchProfile"];
        // The expected tags are, in order, the focus, then each set flag in flagKeys order, then
        // the tone words, and the comparison below is order-sensitive.
        juce::StringArray expected { r["focus"].toString() };
        for (const auto& f : flagKeys)
            if (flag (r, f.toRawUTF8()))
                expected.add (f);
        juce::StringArray words;
        // Worked case: ZQ2-CF-01 has gain 0.112, so it earns "clean", while warmth 0.58 and space
        // 0.2855 give neither "warm" nor "dry".
        if (number (p, "gain") <= 0.25)
            words.add ("clean");
        if (number (p, "warmth") >= 0.72)
            words.add ("warm");
        if (number (p, "space") == 0.0)
            words.add ("dry");
        // Three tone words are possible, but no record may earn more than two.
        EXPECT_LE (words.size(), 2);
        expected.addArray (words);

        juce::StringArray tags;
        for (const auto& t : *r["tags"].getArray())
            tags.add (t.toString());
        EXPECT_EQ (tags, expected);
        EXPECT_GE (tags.size(), 2);
        EXPECT_LE (tags.size(), 9);
    }
}

TEST (FactoryCatalogue, CabinetReferenceFollowsTheModel)
{
    const char* cabinets[] = { "bloom-2x12", "fenwa-1x12", "obsidian-4x12" };
    for (const auto& r : records())
    {
        SCOPED_TRACE (r["id"].toString());
        const auto* refs = r["resourceRefs"].getArray();
        ASSERT_TRUE (refs != nullptr && refs->size() == 1);
        const auto& ref = refs->getReference (0);
        EXPECT_EQ (keysOf (ref), juce::StringArray ({ "cabinet", "manifest", "status" }));
        // Model 0, 1 and 2 map to the three cabinet names in this order, and each record must list
        // exactly one resource reference.
        EXPECT_EQ (ref["cabinet"].toString(), cabinets[(int) number (r["parameters"], "cab.model")]);
        EXPECT_EQ (ref["manifest"].toString(), "qorv-factory-ir-v1");
        EXPECT_EQ (ref["status"].toString(), "required-content-not-supplied");
    }
}

TEST (FactoryCatalogue, DescriptionsAreShortDistinctLatinSentences)
{
    std::set<juce::String> seen;
    for (const auto& r : records())
    {
        const auto text = r["description"].toString();
        SCOPED_TRACE (r["id"].toString() + ": " + text);
        EXPECT_GT (text.length(), 0);
        // Length counts JUCE characters, not bytes, with at most 66 allowed.
        EXPECT_LE (text.length(), 66);
        EXPECT_TRUE (text.endsWithChar ('.'));
        // The only '.' must be the final character, which also excludes decimals and abbreviations
        // inside the sentence.
        EXPECT_EQ (text.indexOfChar ('.'), text.length() - 1) << "one sentence";
        for (auto c : text)
            EXPECT_LT ((int) c, 0x370) << "Latin script only";
        // std::set::insert reports false for a duplicate, so the second record that repeats a
        // description fails.
        EXPECT_TRUE (seen.insert (text).second) << "descriptions tell presets apart";
    }
}

TEST (FactoryCatalogue, StoredFlagsAreWhatDeriveFeatureFlagsComputes)
{
    for (const auto& r : records())
    {
        SCOPED_TRACE (r["id"].toString());
        const auto& stored = r["featureFlags"];
        EXPECT_EQ (keysOf (stored), flagKeys);
        // Recomputes the flags from the record's parameters and its profile width; the derived
        // array must follow the flagKeys order, because the loop below pairs them by position.
        const auto f = fenwa::deriveFeatureFlags (fenwa::recordParameters (r), number (r["searchProfile"], "width"));
        const bool derived[] = { f.chorus, f.delay, f.reverb, f.room, f.shimmer, f.tremolo, f.motion, f.mono, f.wide };
        for (int k = 0; k < flagKeys.size(); ++k)
        {
            // The stored flags must be real JSON booleans and not numbers that merely convert to
            // the right truth value.
            EXPECT_TRUE (stored[juce::Identifier (flagKeys[k])].isBool());
            EXPECT_EQ (flag (r, flagKeys[k].toRawUTF8()), derived[k]) << flagKeys[k];
        }
    }
}

TEST (FactoryCatalogue, EveryRecordPassesTheImportChecksUnchanged)
{
    // A fresh temporary path gives the processor its own storage for the imported presets.
    const juce::TemporaryFile folder;
    FenwaProcessor processor (folder.getFile());
    for (const auto& r : records())
    {
        SCOPED_TRACE (r["id"].toString());
        // The import rewrites the data it is given, so a deep copy is imported and the original
        // record stays untouched for the comparison below.
        auto copy = fenwa::deepCopyJson (r);
        ASSERT_TRUE (processor.importPresetData (copy, false, true)) << processor.lastError;

        // The import snaps every value to its step and range (in single precision, so to within
        // rounding), clamps the character and recomputes the flags: a factory record comes out of
        // that as it went in.
        const auto before = fenwa::recordParameters (r);
        const auto after = fenwa::recordParameters (copy);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR (after[i], before[i], 1.0e-4f * std::max (1.0f, std::abs (before[i]))) << fenwa::registry()[i].id;
        // The flags are compared as serialised JSON, so their key order and boolean types must
        // survive the import as well as their values.
        EXPECT_EQ (juce::JSON::toString (copy["featureFlags"]), juce::JSON::toString (r["featureFlags"]));
        for (const auto& key : keysOf (r["character"]))
            EXPECT_EQ (number (copy["character"], key.toRawUTF8()), number (r["character"], key.toRawUTF8())) << key;
    }
    // After 84 imports the test expects twice the catalogue size in the processor's preset list.
    EXPECT_EQ (processor.presets.size(), 84 + 84);
    // Removes whatever the processor wrote under the temporary path.
    folder.getFile().deleteRecursively();
}
