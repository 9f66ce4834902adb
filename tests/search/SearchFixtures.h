/*
 * Provides helpers that build preset library vars shaped like the records ToneSearch reads, plus a
 * helper that pulls the ordered ids out of a SearchResult. makePreset turns a PresetSpec into a
 * DynamicObject record, makeLibrary wraps several specs in an array var, and ids flattens results
 * for list comparisons.
 */
#pragma once

#include "search/ToneSearch.h"

#include <map>

namespace fenwa::test
{
// Test literals hold non-ASCII text, so they are decoded as UTF-8 rather than taken as another
// encoding.
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** The fields of a preset record that the search reads; everything else is left out. */
struct PresetSpec
{
    juce::String id;
    juce::String name;
    // Bank EX and category Experimental are defaults that no bank or category test selects.
    juce::String bankCode = "EX";
    juce::String category = "Experimental";
    juce::String description;
    juce::StringArray tags;
    /** Search-profile values; the twelve dimensions default to 0.5. */
    std::map<juce::String, double> profile;
    /** Feature flags that are on; the other eight are off. */
    juce::StringArray flagsOn;
    /** "Factory", "User", or empty to leave the key out. */
    juce::String source = "Factory";
    /** Written only when set. */
    juce::var searchAvailable;
    // Defaults to 1; set it to a void var to leave the key out of the record.
    juce::var presetRevision { 1 };
};

// The dimension and feature arrays fix which keys every record carries: all twelve dimensions with
// 0.5 where the spec gives none, and all nine flags written as true or false. Keys given in
// spec.profile that are not in the dimension list are never written.
inline juce::var makePreset (const PresetSpec& spec)
{
    static const char* const dimensions[] = { "gain",   "warmth", "brightness", "body",    "space",   "width",
                                              "attack", "tightness", "sustain", "motion", "shimmer", "dynamics" };
    static const char* const features[] = { "chorus", "delay", "reverb", "room", "shimmer",
                                            "tremolo", "motion", "mono", "wide" };

    // The raw DynamicObject is handed to juce::var, which keeps it alive through reference
    // counting, so no delete is needed.
    auto* record = new juce::DynamicObject();
    record->setProperty ("id", spec.id);
    if (! spec.presetRevision.isVoid())
        record->setProperty ("presetRevision", spec.presetRevision);
    record->setProperty ("name", spec.name);
    record->setProperty ("bankCode", spec.bankCode);
    record->setProperty ("category", spec.category);
    if (spec.source.isNotEmpty())
        record->setProperty ("source", spec.source);
    record->setProperty ("description", spec.description);

    juce::Array<juce::var> tags;
    for (const auto& tag : spec.tags)
        tags.add (tag);
    record->setProperty ("tags", tags);

    auto* profile = new juce::DynamicObject();
    for (const auto* dimension : dimensions)
    {
        const auto given = spec.profile.find (dimension);
        profile->setProperty (dimension, given != spec.profile.end() ? given->second : 0.5);
    }
    record->setProperty ("searchProfile", juce::var (profile));

    auto* flags = new juce::DynamicObject();
    for (const auto* feature : features)
        flags->setProperty (feature, spec.flagsOn.contains (feature));
    record->setProperty ("featureFlags", juce::var (flags));

    if (! spec.searchAvailable.isVoid())
        record->setProperty ("searchAvailable", spec.searchAvailable);
    return juce::var (record);
}

inline juce::var makeLibrary (const std::vector<PresetSpec>& specs)
{
    juce::Array<juce::var> presets;
    for (const auto& spec : specs)
        presets.add (makePreset (spec));
    // Converts to a var holding an array, the library shape ToneSearch is built from.
    return presets;
}

inline juce::StringArray ids (const SearchResult& result)
{
    juce::StringArray list;
    for (const auto& item : result.items)
        list.add (item.id);
    return list;
}
} // namespace fenwa::test
