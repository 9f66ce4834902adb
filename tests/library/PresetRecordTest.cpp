/*
 * Tests the preset-record rules in isolation: which records normalisePresetRecord refuses and the
 * exact message for each, which boundary values it still accepts, and how it snaps, clamps,
 * completes and trims a record that passes. Each case starts from a fresh fixture record from
 * fenwa::test::presetRecord and applies one small edit through editedRecord, so a failure points
 * at that single edit. Further tests check deriveFeatureFlags against hand-built parameter sets
 * and against every factory preset. The rest cover the helpers for identifiers, file names,
 * integer reading and proposed save locations.
 */
#include "core/PresetRecord.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace
{
using Edit = std::function<void (juce::DynamicObject&)>;

// Returns the nested object stored under key and dereferences it without a check, so the key must
// already hold an object in the record.
juce::DynamicObject& sub (juce::DynamicObject& record, const char* key)
{
    return *record.getProperty (key).getDynamicObject();
}

// Builds a new fixture record named Edited for every call and applies the edit to its object in
// place, so no edit carries over into the next case.
juce::var editedRecord (const Edit& edit)
{
    auto record = fenwa::test::presetRecord ("Edited");
    edit (*record.getDynamicObject());
    return record;
}

// Makes count tags of length repeated t characters to reach the tag limits, e.g. texts (49, 3) is
// one tag over the 48 that still pass.
juce::Array<juce::var> texts (int count, int length)
{
    juce::Array<juce::var> list;
    for (int i = 0; i < count; ++i)
        list.add (juce::String::repeatedString ("t", length));
    return list;
}

// Reads one entry of the record's parameters object, keyed by parameter id, back as a double.
double storedParameter (const juce::var& record, const char* id)
{
    return (double) record["parameters"][id];
}
} // namespace

// Each case breaks one rule, and the call must fail and set error to exactly the listed text, so
// the message wording is part of the contract; a numeric string or null parameter value is refused
// even under a key the registry does not know.
TEST (PresetRecord, RefusalsCarryTheirMessages)
{
    // Boundaries paired with the next test: a 65-character name fails where 64 passes, cab.model
    // 2.6 is refused where 2.4 passes, so the value is rounded before the check, and
    // search-profile values must stay within 0 to 1, since 1.01 and -0.01 fail while 1 passes.
    const std::pair<Edit, const char*> cases[] = {
        { [] (auto& r) { r.setProperty ("schemaVersion", 2); }, "Invalid or unsupported preset schema" },
        { [] (auto& r) { r.removeProperty ("schemaVersion"); }, "Invalid or unsupported preset schema" },
        { [] (auto& r) { r.setProperty ("parameters", juce::Array<juce::var>()); }, "Invalid or unsupported preset schema" },
        { [] (auto& r) { r.setProperty ("name", ""); }, "Invalid or unsupported preset schema" },
        { [] (auto& r) { r.setProperty ("name", juce::String::repeatedString ("n", 65)); }, "Invalid or unsupported preset schema" },
        { [] (auto& r) { sub (r, "parameters").setProperty ("amp.gain", "5"); }, "Preset contains an invalid numeric value" },
        { [] (auto& r) { sub (r, "parameters").setProperty ("unknown.key", juce::var()); }, "Preset contains an invalid numeric value" },
        { [] (auto& r) { sub (r, "parameters").setProperty ("cab.model", 3); }, "Custom IR import is not available in this development build" },
        { [] (auto& r) { sub (r, "parameters").setProperty ("cab.model", 2.6); }, "Custom IR import is not available in this development build" },
        { [] (auto& r) { sub (r, "parameters").setProperty ("cab.model", 4); }, "Custom IR import is not available in this development build" },
        { [] (auto& r) { sub (r, "searchProfile").setProperty ("width", 1.01); }, "Missing or invalid search profile" },
        { [] (auto& r) { sub (r, "searchProfile").setProperty ("gain", -0.01); }, "Missing or invalid search profile" },
        { [] (auto& r) { sub (r, "searchProfile").removeProperty ("dynamics"); }, "Missing or invalid search profile" },
        { [] (auto& r) { r.removeProperty ("searchProfile"); }, "Missing or invalid search profile" },
        { [] (auto& r) { r.setProperty ("featureFlags", juce::Array<juce::var>()); }, "Missing preset metadata" },
        { [] (auto& r) { r.setProperty ("tags", "clean"); }, "Missing preset metadata" },
        { [] (auto& r) { r.removeProperty ("character"); }, "Missing preset metadata" },
        { [] (auto& r) { r.setProperty ("tags", texts (49, 3)); }, "Too many preset tags" },
        { [] (auto& r) { r.setProperty ("tags", texts (1, 65)); }, "Invalid preset tag" },
        { [] (auto& r) { r.setProperty ("tags", juce::Array<juce::var> { 1 }); }, "Invalid preset tag" },
    };

    // The message is streamed after EXPECT_FALSE so that a failure in this shared loop names the
    // case it came from.
    for (const auto& [edit, message] : cases)
    {
        auto record = editedRecord (edit);
        juce::String error;
        EXPECT_FALSE (fenwa::normalisePresetRecord (record, error)) << message;
        EXPECT_EQ (error, message);
    }

    // Records that are not objects at all.
    for (const auto& notRecord : { juce::var(), juce::var (1), juce::JSON::parse ("[1, 2]") })
    {
        auto record = notRecord;
        juce::String error;
        // A void var, a plain number and a JSON array are each refused with the schema message.
        EXPECT_FALSE (fenwa::normalisePresetRecord (record, error));
        EXPECT_EQ (error, "Invalid or unsupported preset schema");
    }
}

// Each edit sits exactly on a limit or uses an unusual type and must still pass: a boolean or 2^40
// integer gain, and an attack of 1e300 that the next test shows being clamped rather than refused.
TEST (PresetRecord, LimitsThatStillPass)
{
    const Edit cases[] = {
        [] (auto& r) { r.setProperty ("name", juce::String::repeatedString ("n", 64)); },
        [] (auto& r) { r.setProperty ("tags", texts (48, 64)); },
        [] (auto& r) { r.setProperty ("tags", texts (1, 0)); },
        [] (auto& r) { sub (r, "parameters").setProperty ("cab.model", 2.4); },
        [] (auto& r) { sub (r, "parameters").setProperty ("amp.gain", true); },
        [] (auto& r) { sub (r, "parameters").setProperty ("amp.gain", (juce::int64) 1 << 40); },
        [] (auto& r) { sub (r, "parameters").setProperty ("gate.attack", 1.0e300); },
        [] (auto& r) { sub (r, "searchProfile").setProperty ("width", 1); },
    };
    for (const auto& edit : cases)
    {
        auto record = editedRecord (edit);
        juce::String error;
        // The error is printed on failure so that a wrongly refused limit shows which rule fired.
        EXPECT_TRUE (fenwa::normalisePresetRecord (record, error)) << error;
    }
}

// A passing record is rewritten in place: missing optional fields get defaults, parameters are
// snapped and clamped to the registry, source is forced, and every stored parameter is filled in.
TEST (PresetRecord, NormalisationSnapsCompletesAndClamps)
{
    auto record = editedRecord ([] (auto& r)
    {
        for (auto* key : { "visualVariant", "description", "designer", "bank" })
            r.removeProperty (key);
        auto& params = sub (r, "parameters");
        // 7.04 comes back as 7.0 and treble 12 as 10.0, so values are snapped to their step and
        // then clamped to the registry range.
        params.setProperty ("amp.gain", 7.04);
        params.setProperty ("amp.treble", 12);
        params.setProperty ("gate.attack", 1.0e300);
        params.setProperty ("unknown.key", 123.456);
        // engine.quality 9 comes back unchanged, so this instance setting is left out of snapping
        // and clamping.
        params.setProperty ("engine.quality", 9);
        auto& character = sub (r, "character");
        character.setProperty ("clean", -5);
        character.setProperty ("warmth", 250);
        character.removeProperty ("body");
        // Factory is not kept; the stored source comes back as User.
        r.setProperty ("source", "Factory");
    });

    juce::String error;
    ASSERT_TRUE (fenwa::normalisePresetRecord (record, error)) << error;
    EXPECT_EQ (record["visualVariant"], juce::var (0));
    for (auto* key : { "description", "designer", "bank" })
        EXPECT_EQ (record[key], juce::var (juce::String()));
    EXPECT_EQ (record["source"].toString(), "User");

    EXPECT_DOUBLE_EQ (storedParameter (record, "amp.gain"), 7.0);
    EXPECT_DOUBLE_EQ (storedParameter (record, "amp.treble"), 10.0);
    EXPECT_DOUBLE_EQ (storedParameter (record, "gate.attack"), (double) fenwa::registry()[fenwa::param::gateAttack].max);
    EXPECT_DOUBLE_EQ (storedParameter (record, "unknown.key"), 123.456); // unknown keys stay as they are
    EXPECT_EQ ((int) record["parameters"]["engine.quality"], 9);         // instance settings are not snapped

    // Every registry parameter with scope P or R must now be present in parameters, and the count
    // of 80 pins how many there are, so adding or removing one must update it.
    int stored = 0;
    for (const auto& p : fenwa::registry())
        if (p.scope == "P" || p.scope == "R")
        {
            ++stored;
            ASSERT_TRUE (record["parameters"].hasProperty (p.id)) << p.id;
        }
    EXPECT_EQ (stored, 80);
    // A parameter the edit never set holds its registry default after normalisation.
    EXPECT_DOUBLE_EQ (storedParameter (record, "global.bypass"), fenwa::registry()[fenwa::param::globalBypass].defaultValue);

    // Character values clamp to 0 to 100: -5 becomes 0, 250 becomes 100, and the removed body
    // comes back as 0.
    EXPECT_EQ ((double) record["character"]["clean"], 0.0);
    EXPECT_EQ ((double) record["character"]["warmth"], 100.0);
    EXPECT_EQ ((double) record["character"]["body"], 0.0);
}

// Description is cut to 1024 characters, a numeric bank is stored as its text, and visualVariant
// 7.9 ends up as 2, the top of its range.
TEST (PresetRecord, LongTextsAreCutAndVisualVariantClamped)
{
    auto record = editedRecord ([] (auto& r)
    {
        r.setProperty ("description", juce::String::repeatedString ("d", 2000));
        r.setProperty ("bank", 17);
        r.setProperty ("visualVariant", 7.9);
    });
    juce::String error;
    ASSERT_TRUE (fenwa::normalisePresetRecord (record, error));
    EXPECT_EQ (record["description"].toString().length(), 1024);
    EXPECT_EQ (record["bank"], juce::var ("17"));
    EXPECT_EQ (record["visualVariant"], juce::var (2));
}

// featureFlags is rebuilt from the parameters rather than kept, while an unknown custom key
// survives; keysOf pins the order, with the derived flags first and extra keys after them.
TEST (PresetRecord, FeatureFlagsAreRecomputed)
{
    // Reverb on with shimmer: reverb and shimmer hold even with the modulation section off.
    auto record = editedRecord ([] (auto& r)
    {
        auto& params = sub (r, "parameters");
        params.setProperty ("reverb.enabled", 1);
        params.setProperty ("reverb.mix", 18);
        params.setProperty ("mod.shimmer", 24);
        params.setProperty ("mod.enabled", 0);
        sub (r, "featureFlags").setProperty ("custom", "kept");
    });
    juce::String error;
    ASSERT_TRUE (fenwa::normalisePresetRecord (record, error));
    const auto flags = record["featureFlags"];
    EXPECT_TRUE ((bool) flags["reverb"]);
    EXPECT_TRUE ((bool) flags["shimmer"]);
    EXPECT_FALSE ((bool) flags["tremolo"]);
    EXPECT_EQ (flags["custom"].toString(), "kept");
    EXPECT_EQ (fenwa::test::keysOf (flags), "chorus,delay,reverb,room,shimmer,tremolo,motion,mono,wide,custom");
}

// Builds a parameter set with every effect on and audible, then changes one input at a time to
// switch flags: wide needs a width of at least 0.6, output mix 0 clears every effect flag, and
// either zero width or routing 1 sets mono.
TEST (PresetRecord, DeriveFeatureFlagsRule)
{
    using namespace fenwa::param;
    auto v = fenwa::defaults();
    v[chorusEnabled] = 1; v[chorusMix] = 20;
    v[delayEnabled] = 1; v[delayMix] = 20;
    v[reverbEnabled] = 1; v[reverbMix] = 20;
    v[cabEnabled] = 1; v[cabMix] = 100; v[cabRoom] = 10;
    v[modEnabled] = 1; v[modBlend] = 100; v[modTremDepth] = 50; v[modMotion] = 30; v[modShimmer] = 20;
    v[outputMix] = 100; v[outputWidth] = 100; v[outputMono] = 0; v[outputRouting] = 0;

    // The second argument is the search-profile width, as the factory test below passes it; 0.6
    // sets wide and 0.59 does not.
    const auto all = fenwa::deriveFeatureFlags (v, 0.6);
    EXPECT_TRUE (all.chorus && all.delay && all.reverb && all.room && all.shimmer && all.tremolo && all.motion && all.wide);
    EXPECT_FALSE (all.mono);
    EXPECT_FALSE (fenwa::deriveFeatureFlags (v, 0.59).wide);

    auto silent = v;
    silent[outputMix] = 0;
    const auto none = fenwa::deriveFeatureFlags (silent, 1.0);
    EXPECT_FALSE (none.chorus || none.delay || none.reverb || none.room || none.shimmer || none.tremolo || none.motion || none.wide);

    auto narrow = v;
    narrow[outputWidth] = 0;
    const auto mono = fenwa::deriveFeatureFlags (narrow, 1.0);
    EXPECT_TRUE (mono.mono);
    EXPECT_FALSE (mono.wide);
    narrow = v;
    narrow[outputRouting] = 1;
    EXPECT_TRUE (fenwa::deriveFeatureFlags (narrow, 1.0).mono);
}

// Each factory preset must store the same booleans that the rule derives from its own parameters
// and profile width; writeFeatureFlags with the import order builds the expected key set, so a
// changed rule shows up as the presets that disagree.
TEST (PresetRecord, FactoryRecordsCarryTheFlagsTheRuleGives)
{
    const auto factory = fenwa::factoryData();
    ASSERT_TRUE (factory["presets"].isArray());
    for (const auto& record : *factory["presets"].getArray())
    {
        const auto flags = fenwa::deriveFeatureFlags (fenwa::recordParameters (record), (double) record["searchProfile"]["width"]);
        juce::DynamicObject::Ptr expected = new juce::DynamicObject();
        fenwa::writeFeatureFlags (*expected, flags, fenwa::FlagOrder::import);
        for (const auto& entry : expected->getProperties())
            EXPECT_EQ ((bool) record["featureFlags"][entry.name], (bool) entry.value) << record["id"].toString() << " " << entry.name.toString();
    }
}

TEST (PresetRecord, IdentifiersAndNames)
{
    const juce::Uuid uuid;
    // canonicalPresetId accepts upper-case dashed and braced forms and gives the form returned by
    // Uuid::toString.
    EXPECT_EQ (fenwa::canonicalPresetId (uuid.toDashedString().toUpperCase()), uuid.toString());
    EXPECT_EQ (fenwa::canonicalPresetId ("{" + uuid.toDashedString() + "}"), uuid.toString());
    EXPECT_EQ (fenwa::canonicalPresetId ("00000000-0000-0000-0000-000000000000"), "");
    EXPECT_EQ (fenwa::canonicalPresetId ("{--}"), "");

    // The .fenwa.json and plain .json endings are stripped regardless of case, only the final
    // .json goes from a.b.json, and a file with nothing before the ending gives an empty name.
    const std::pair<const char*, const char*> names[] = {
        { "Warm Glass.fenwa.json", "Warm Glass" }, { "Warm Glass.FENWA.JSON", "Warm Glass" },
        { "Warm Glass.json", "Warm Glass" }, { "a.b.json", "a.b" }, { ".fenwa.json", "" } };
    for (const auto& [file, name] : names)
        EXPECT_EQ (fenwa::presetNameForFile (juce::File ("/tmp").getChildFile (file)), name) << file;
}

// integerOf truncates toward zero, saturates at INT_MAX or INT_MIN for huge doubles and long digit
// strings, reads the leading number from text, gives 0 for a void var and 1 for true.
TEST (PresetRecord, IntegerReadingNeverOverflows)
{
    EXPECT_EQ (fenwa::integerOf (juce::var (1.9)), 1);
    EXPECT_EQ (fenwa::integerOf (juce::var (-1.9)), -1);
    EXPECT_EQ (fenwa::integerOf (juce::var (1.0e300)), INT_MAX);
    EXPECT_EQ (fenwa::integerOf (juce::var (-1.0e300)), INT_MIN);
    EXPECT_EQ (fenwa::integerOf (juce::var ("12abc")), 12);
    EXPECT_EQ (fenwa::integerOf (juce::var ("99999999999999999999")), INT_MAX);
    EXPECT_EQ (fenwa::integerOf (juce::var()), 0);
    EXPECT_EQ (fenwa::integerOf (juce::var (true)), 1);
}

// proposedPresetFile uses documents only while that folder exists and falls back to home
// otherwise; characters not allowed in file names, including backslash, colon, star, question
// mark, quotes, angle brackets, bar and tab, each become a dash, e.g. AC/DC becomes AC-DC.
TEST (PresetRecord, SaveProposesAFileInAFolderThatExists)
{
    fenwa::test::TempFolder temp;
    const auto documents = temp / "Documents";
    const auto home = temp.folder;

    struct Case { const char* name; bool documentsExist; juce::File expected; };
    const Case cases[] = {
        { "Warm Glass", true, documents.getChildFile ("Warm Glass.fenwa.json") },
        { "Warm Glass", false, home.getChildFile ("Warm Glass.fenwa.json") },
        { "AC/DC Crunch", true, documents.getChildFile ("AC-DC Crunch.fenwa.json") },
        { "Back\\slash: *what?* \"<x>\" | y", false, home.getChildFile ("Back-slash- -what-- --x-- - y.fenwa.json") },
        { "Tab\there", false, home.getChildFile ("Tab-here.fenwa.json") },
    };
    for (const auto& c : cases)
    {
        // The folder is created or deleted before each case because the cases alternate between
        // its presence and absence.
        if (c.documentsExist)
            documents.createDirectory();
        else
            documents.deleteRecursively();
        EXPECT_EQ (fenwa::proposedPresetFile (c.name, documents, home).getFullPathName(), c.expected.getFullPathName()) << c.name;
    }
}

TEST (PresetRecord, AChosenNameWithoutJsonGetsThePresetExtension)
{
    const juce::File folder ("/tmp/presets");
    const std::pair<const char*, const char*> names[] = {
        { "Warm Glass", "Warm Glass.fenwa.json" }, { "Warm Glass.fenwa.json", "Warm Glass.fenwa.json" },
        { "Warm Glass.json", "Warm Glass.json" }, { "Warm Glass.JSON", "Warm Glass.JSON" },
        { "Warm.Glass", "Warm.Glass.fenwa.json" }, { "Warm Glass.jsonx", "Warm Glass.jsonx.fenwa.json" } };
    for (const auto& [chosen, written] : names)
        EXPECT_EQ (fenwa::presetFileForChoice (folder.getChildFile (chosen)).getFullPathName(), folder.getChildFile (written).getFullPathName());
}
