/*
 * Checks user preset records, normalises them in place and derives their search metadata, plus
 * helpers that name exported preset files. normalisePresetRecord is the gate: it uses the registry
 * identifiers and ranges that RegistryKeys builds once to snap and complete the stored parameters.
 * It then rebuilds the feature flags by reading those snapped values back through recordParameters
 * and passing them to deriveFeatureFlags and writeFeatureFlags. The order matters, because the
 * flags must describe the values as they are stored.
 */
#include "core/PresetRecord.h"

#include "BinaryData.h"

#include <climits>
#include <cmath>
#include <vector>

namespace fenwa
{
namespace
{
// The twelve keys every record's search profile must hold, each a finite number from 0 to 1; a
// missing profile fails on its first key.
constexpr const char* profileKeys[] = { "gain", "warmth", "brightness", "body", "space", "width",
                                        "attack", "tightness", "sustain", "motion", "shimmer", "dynamics" };
constexpr const char* characterKeys[] = { "clean", "warmth", "brightness", "body", "ambience" };
constexpr int maxTags = 48;
constexpr int maxTagLength = 64;
constexpr int maxNameLength = 64;
constexpr int maxTextLength = 1024;

// Booleans count as numbers, so a parameter stored as true or false passes and reads as 1 or 0.
bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble() || v.isBool();
}

bool storesPresetValue (const Parameter& p)
{
    return p.scope == "P" || p.scope == "R";
}

// Identifiers and ranges of the registry, built once: a start-up normalises up to 1024 records.
struct RegistryKeys
{
    std::vector<juce::Identifier> ids;
    std::vector<juce::NormalisableRange<float>> ranges;

    // The function-local static is built on the first call under the language's one-time
    // initialisation. Entry i of both vectors follows registry order, so ids[i] and ranges[i]
    // belong to parameter i.
    static const RegistryKeys& get()
    {
        static const RegistryKeys keys = []
        {
            RegistryKeys k;
            for (const auto& p : registry())
            {
                k.ids.emplace_back (p.id);
                k.ranges.push_back (p.range());
            }
            return k;
        }();
        return keys;
    }
};

float legalValue (int index, float value)
{
    return RegistryKeys::get().ranges[(size_t) index].snapToLegalValue (value);
}

bool fail (juce::String& error, const char* message)
{
    error = message;
    return false;
}
} // namespace

juce::var factoryData()
{
    return juce::JSON::parse (juce::String::fromUTF8 (BinaryData::factory_presets_json, BinaryData::factory_presets_jsonSize));
}

// For example, the text "3.9" reads as 3, -2.7 becomes -2, infinity clamps to INT_MAX and
// non-numeric text reads as 0.
int integerOf (const juce::var& value)
{
    if (value.isInt() || value.isBool())
        return (int) value;

    const double d = value.isString() ? value.toString().getDoubleValue() : (double) value;
    if (std::isnan (d))
        return 0;
    return (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, d);
}

FeatureFlags deriveFeatureFlags (const ParameterSnapshot& v, double searchWidth)
{
    FeatureFlags f;
    // With the output mix at zero, none of the five section flags is set, so shimmer, tremolo,
    // motion and wide are also false; mono is judged either way.
    if (v[param::outputMix] > 0.0f)
    {
        f.chorus = v[param::chorusEnabled] > 0.5f && v[param::chorusMix] > 0.0f;
        f.delay = v[param::delayEnabled] > 0.5f && v[param::delayMix] > 0.0f;
        f.reverb = v[param::reverbEnabled] > 0.5f && v[param::reverbMix] > 0.0f;
        f.room = v[param::cabEnabled] > 0.5f && v[param::cabMix] > 0.0f && v[param::cabRoom] > 0.0f;
        f.modulation = v[param::modEnabled] > 0.5f && v[param::modBlend] > 0.0f;
    }
    f.mono = v[param::outputMono] > 0.5f || v[param::outputRouting] > 0.5f || v[param::outputWidth] == 0.0f;
    f.shimmer = f.reverb && v[param::modShimmer] > 0.0f;
    f.tremolo = f.modulation && v[param::modTremDepth] > 0.0f;
    f.motion = f.modulation && v[param::modMotion] > 0.0f;
    // The 0.6 threshold applies to the search-profile width the caller passes, which is not a
    // parameter value.
    f.wide = ! f.mono && (f.chorus || f.delay || f.reverb || f.room || f.motion) && searchWidth >= 0.6;
    return f;
}

ParameterSnapshot recordParameters (const juce::var& record)
{
    ParameterSnapshot values {};
    const auto parameters = record["parameters"];
    const auto& ids = RegistryKeys::get().ids;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float) parameters[ids[i]];
    return values;
}

void writeFeatureFlags (juce::DynamicObject& target, const FeatureFlags& f, FlagOrder order)
{
    const bool importOrder = order == FlagOrder::import;
    const std::pair<const char*, bool> flags[] = {
        { "chorus", f.chorus }, { "delay", f.delay }, { "reverb", f.reverb }, { "room", f.room },
        { "shimmer", f.shimmer },
        { importOrder ? "tremolo" : "motion", importOrder ? f.tremolo : f.motion },
        { importOrder ? "motion" : "tremolo", importOrder ? f.motion : f.tremolo },
        { "mono", f.mono }, { "wide", f.wide } };

    for (const auto& [key, on] : flags)
        target.setProperty (key, on);
}

bool normalisePresetRecord (juce::var& record, juce::String& error)
{
    auto* object = record.getDynamicObject();
    // On a value that is not an object, the lookups yield void, so parameters is null and the
    // check below refuses it.
    auto* parameters = record["parameters"].getDynamicObject();
    const auto name = record["name"].toString();
    if (object == nullptr || integerOf (record["schemaVersion"]) != 1 || parameters == nullptr
        || name.isEmpty() || name.length() > maxNameLength)
        return fail (error, "Invalid or unsupported preset schema");

    // A missing variant reads as 0, and a text such as "7" reads as 7 and is clamped to 2.
    object->setProperty ("visualVariant", juce::jlimit (0, 2, integerOf (record["visualVariant"])));
    // A missing text becomes empty, and a longer one is cut to 1024 characters.
    for (auto* key : { "description", "designer", "bank" })
        object->setProperty (key, record[key].toString().substring (0, maxTextLength));

    // Every stored entry is checked, including keys outside the registry; numeric text such as
    // "0.5" is refused because it is a string.
    for (const auto& entry : parameters->getProperties())
        if (! isNumber (entry.value) || ! std::isfinite ((double) entry.value))
            return fail (error, "Preset contains an invalid numeric value");

    // The cabinet choice is judged as it will be stored: 2.6 or 4 would become the Custom IR slot.
    const auto& records = registry();
    const auto& ids = RegistryKeys::get().ids;
    const auto storedOrDefault = [&] (int i)
    {
        const auto* stored = parameters->getProperties().getVarPointer (ids[(size_t) i]);
        return stored != nullptr ? (float) *stored : records[(size_t) i].defaultValue;
    };

    if ((int) legalValue (param::cabModel, storedOrDefault (param::cabModel)) == 3)
        return fail (error, "Custom IR import is not available in this development build");

    // Only P and R scope parameters are rewritten. An absent one gets the registry default,
    // snapped, and keys of other scopes or outside the registry stay as given.
    for (int i = 0; i < parameterCount; ++i)
        if (storesPresetValue (records[(size_t) i]))
            parameters->setProperty (ids[(size_t) i], (double) legalValue (i, storedOrDefault (i)));

    const auto profile = record["searchProfile"];
    for (auto* key : profileKeys)
    {
        const auto value = profile[key];
        const auto number = (double) value;
        if (value.isVoid() || ! std::isfinite (number) || number < 0.0 || number > 1.0)
            return fail (error, "Missing or invalid search profile");
    }

    auto* flags = record["featureFlags"].getDynamicObject();
    const auto* tags = record["tags"].getArray();
    auto* character = record["character"].getDynamicObject();
    if (flags == nullptr || tags == nullptr || character == nullptr)
        return fail (error, "Missing preset metadata");

    // At most 48 tags, each a string of up to 64 characters; an empty array passes.
    if (tags->size() > maxTags)
        return fail (error, "Too many preset tags");
    for (const auto& tag : *tags)
        if (! tag.isString() || tag.toString().length() > maxTagLength)
            return fail (error, "Invalid preset tag");

    for (auto* key : characterKeys)
    {
        // An absent character key reads as 0, which is finite, so it is stored as 0; a value of
        // 140 is stored as 100.
        const auto number = (double) character->getProperty (key);
        if (! std::isfinite (number))
            return fail (error, "Invalid character metadata");
        character->setProperty (key, juce::jlimit (0.0, 100.0, number));
    }

    // The flags are recomputed only after the snapped parameters were written, so they match the
    // stored values; the width was checked above to lie between 0 and 1.
    writeFeatureFlags (*flags, deriveFeatureFlags (recordParameters (record), (double) profile["width"]), FlagOrder::import);
    object->setProperty ("source", "User");
    return true;
}

juce::var deepCopyJson (const juce::var& value)
{
    // The copied value was read through the nesting check or built here, so plain parsing is safe.
    return juce::JSON::parse (juce::JSON::toString (value, true, 15));
}

juce::String canonicalPresetId (const juce::String& id)
{
    const juce::Uuid uuid (id);
    return uuid.isNull() ? juce::String() : uuid.toString();
}

const juce::String exportExtension (".fenwa.json");

juce::File proposedPresetFile (const juce::String& presetName, const juce::File& documents, const juce::File& home)
{
    juce::String name;
    for (const auto c : presetName)
        name += (c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c)) ? (juce::juce_wchar) '-' : c;
    return (documents.isDirectory() ? documents : home).getChildFile (name + exportExtension);
}

juce::File presetFileForChoice (const juce::File& chosen)
{
    // For example, "Clean" becomes the sibling "Clean.fenwa.json", while "Clean.JSON" is kept as
    // it is, since the test ignores case.
    return chosen.getFileName().endsWithIgnoreCase (".json") ? chosen : chosen.getSiblingFile (chosen.getFileName() + exportExtension);
}

juce::String presetNameForFile (const juce::File& file)
{
    const auto name = file.getFileName();
    // For example, "Solo.fenwa.JSON" and "Solo.json" both give "Solo", while "Solo.txt" gives
    // "Solo" through the last-extension rule.
    if (name.endsWithIgnoreCase (exportExtension))
        return name.dropLastCharacters (exportExtension.length());
    return file.getFileNameWithoutExtension();
}
} // namespace fenwa
