/*
 * Parses the embedded parameter registry once and serves its records to the rest of the program.
 * Each record gives its own value range, which is linear or logarithmic and snapped to its step.
 * Entries whose scope is "P" become host parameters in createLayout: bool, choice or float. Float
 * parameters turn values into text and text back into values through formatPhysicalValue and
 * parsePhysicalValue.
 */
#include "core/Parameters.h"

#include "BinaryData.h"

#include <cmath>

namespace fenwa
{
namespace
{
// Records keep the JSON array's order, so their indices are the registry indices. A document
// without a "parameters" array yields an empty list, and missing fields become empty strings or 0.
std::vector<Parameter> parseRegistry()
{
    const auto text = juce::String::fromUTF8 (BinaryData::parameter_registry_json,
                                              BinaryData::parameter_registry_jsonSize);
    const auto document = juce::JSON::parse (text);
    std::vector<Parameter> records;

    if (const auto* list = document["parameters"].getArray())
    {
        records.reserve ((size_t) list->size());
        for (const auto& entry : *list)
        {
            Parameter p;
            p.id = entry["id"].toString();
            p.label = entry["label"].toString();
            p.unit = entry["unit"].toString();
            p.tooltip = entry["tooltip"].toString();
            p.scope = entry["scope"].toString();
            p.min = (float) entry["min"];
            p.max = (float) entry["max"];
            p.defaultValue = (float) entry["default"];
            p.step = (float) entry["step"];
            p.logScale = entry["scale"].toString() == "log";
            if (const auto* names = entry["choices"].getArray())
                for (const auto& name : *names)
                    p.choices.add (name.toString());
            records.push_back (std::move (p));
        }
    }
    return records;
}

// Snaps in linear steps counted from min, even on a log range, and then clamps. With min 20 and
// step 1, 20.6 becomes 21; with step 0 the value is only clamped.
float snapLog (float v, float min, float max, float step)
{
    if (step > 0.0f)
        v = min + step * std::round ((v - min) / step);
    return juce::jlimit (min, max, v);
}

// Step 1 or more shows no decimals, step 0.5 shows one, and step 0.01 shows two.
int decimalsFor (float step)
{
    if (step >= 1.0f)
        return 0;
    if (step >= 0.099f)
        return 1;
    return 2;
}

// Unit suffixes accepted besides the parameter's own unit, with their multipliers.
bool suffixMultiplier (const juce::String& unit, const juce::String& suffix, double& multiplier)
{
    // The caller has already lower-cased the suffix. No suffix, or the unit's own name in lower
    // case, is taken with multiplier 1.
    multiplier = 1.0;
    if (suffix.isEmpty() || suffix == unit.toLowerCase())
        return suffix.isEmpty() || unit.isNotEmpty();

    // Lower-casing may or may not fold the Greek capital omega, so both forms count.
    const auto omegaUpper = juce::String::fromUTF8 ("m\xce\xa9");
    const auto omegaLower = juce::String::fromUTF8 ("m\xcf\x89");
    // With unit Hz, "2.5khz" reads as 2500.
    if (unit == "Hz" && suffix == "khz") { multiplier = 1000.0; return true; }
    if (unit == "ms" && suffix == "s")   { multiplier = 1000.0; return true; }
    if (unit == "s" && suffix == "ms")   { multiplier = 0.001;  return true; }
    if (unit == "dBFS" && suffix == "db") return true;
    if (unit == "MOhm" && (suffix == omegaUpper || suffix == omegaLower || suffix == "mohm")) return true;
    return false;
}
} // namespace

juce::NormalisableRange<float> Parameter::range() const
{
    if (! logScale)
        return { min, max, step };

    // The bounds are copied into the snapping lambda so the range does not depend on this
    // Parameter. From 20 to 20000, proportion 0.5 maps to 20·√1000 ≈ 632.5; the log mapping needs
    // min and max above zero.
    const auto lo = min, hi = max, interval = step;
    return juce::NormalisableRange<float> (
        lo, hi,
        [] (float start, float end, float proportion) { return start * std::pow (end / start, proportion); },
        [] (float start, float end, float value) { return (float) (std::log (value / start) / std::log (end / start)); },
        [lo, hi, interval] (float, float, float value) { return snapLog (value, lo, hi, interval); });
}

const std::vector<Parameter>& registry()
{
    // A function-local static, so parsing happens on the first call and C++ makes that
    // initialisation thread-safe.
    static const std::vector<Parameter> records = parseRegistry();
    return records;
}

int indexOf (const juce::String& id)
{
    const auto& records = registry();
    // Linear search; the first record with an equal id wins.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].id == id)
            return (int) i;
    return -1;
}

ParameterSnapshot defaults()
{
    ParameterSnapshot values {};
    const auto& records = registry();
    // A registry shorter than parameterCount leaves the remaining slots at 0; extra records are
    // ignored.
    for (size_t i = 0; i < records.size() && i < values.size(); ++i)
        values[i] = records[i].defaultValue;
    return values;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& record : registry())
    {
        // Only scope "P" entries become host parameters.
        if (record.scope != "P")
            continue;

        const juce::ParameterID parameterId (record.id, 1);
        if (record.unit == "bool")
        {
            // A default above zero makes the switch start on.
            layout.add (std::make_unique<juce::AudioParameterBool> (parameterId, record.label, record.defaultValue > 0.0f));
        }
        else if (! record.choices.isEmpty())
        {
            // The default choice index is the default value truncated to an int.
            layout.add (std::make_unique<juce::AudioParameterChoice> (parameterId, record.label, record.choices,
                                                                      (int) record.defaultValue));
        }
        else
        {
            auto attributes = juce::AudioParameterFloatAttributes()
                                  .withLabel (record.unit)
                                  .withStringFromValueFunction ([record] (float value, int) {
                                      return formatPhysicalValue (record, value);
                                  })
                                  .withValueFromStringFunction ([record] (const juce::String& text) {
                                      bool ok = false;
                                      // ok is dropped, so text that cannot be parsed gives the
                                      // parameter's default.
                                      return parsePhysicalValue (record, text, record.defaultValue, ok);
                                  });
            layout.add (std::make_unique<juce::AudioParameterFloat> (parameterId, record.label, record.range(),
                                                                     record.defaultValue, attributes));
        }
    }
    return layout;
}

juce::String formatPhysicalValue (const Parameter& parameter, float value)
{
    return juce::String (value, decimalsFor (parameter.step));
}

float parsePhysicalValue (const Parameter& parameter, const juce::String& text, float fallback, bool& ok)
{
    ok = false;
    // Normalises the text, so "1,5 kHz" becomes "1.5khz".
    const auto s = text.trim().toLowerCase().removeCharacters (" \t").replaceCharacter (',', '.');
    if (s.isEmpty())
        return fallback;

    // Splits off the leading run of digits, dots and signs; what follows is the unit suffix.
    const auto numberPart = s.initialSectionContainingOnly ("0123456789.+-");
    const auto suffix = s.substring (numberPart.length());

    auto digits = numberPart;
    // One leading sign is allowed. "-.5" passes, while "--3" and "1.2.3" fall back.
    if (digits.startsWithChar ('+') || digits.startsWithChar ('-'))
        digits = digits.substring (1);
    if (digits.isEmpty() || ! digits.containsAnyOf ("0123456789")
        || ! digits.containsOnly ("0123456789.")
        || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.'))
        return fallback;

    double multiplier = 1.0;
    if (! suffixMultiplier (parameter.unit, suffix, multiplier))
        return fallback;

    // For unit s, "250ms" gives 250 × 0.001 = 0.25.
    const auto value = numberPart.getDoubleValue() * multiplier;
    // A number too large for a double becomes infinite and falls back.
    if (! std::isfinite (value))
        return fallback;

    ok = true;
    // Out-of-range input is clamped, not refused, and ok stays true.
    return parameter.range().snapToLegalValue ((float) value);
}
} // namespace fenwa
