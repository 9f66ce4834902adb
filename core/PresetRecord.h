#pragma once

#include "core/Parameters.h"

#include <juce_core/juce_core.h>

namespace fenwa
{
// The embedded factory library, parsed anew on every call.
juce::var factoryData();

struct FeatureFlags
{
    bool chorus = false, delay = false, reverb = false, room = false, shimmer = false;
    bool tremolo = false, motion = false, mono = false, wide = false;
    bool modulation = false; // the modulation section is on and blended in
};

// The nine search flags of a sound, from its parameter values and its search-profile width.
FeatureFlags deriveFeatureFlags (const ParameterSnapshot& values, double searchWidth);

// The registry parameters of a preset record, each read as a float (0 when the key is absent).
ParameterSnapshot recordParameters (const juce::var& record);

// Sets the nine flags in a flags object. Existing keys keep their place; new ones are appended in
// the order given (the import and the export list motion and tremolo the other way round).
enum class FlagOrder { import, exportRecord };
void writeFeatureFlags (juce::DynamicObject& target, const FeatureFlags& flags, FlagOrder order);

// Checks a user record and normalises it in place: schema, numeric parameters snapped and
// completed, search profile, metadata, tags, character, recomputed flags, source "User".
// The identifier, duplicates and storage are the caller's. False with the user-facing reason.
bool normalisePresetRecord (juce::var& record, juce::String& error);

// A copy that shares nothing with the original, made through JSON text.
juce::var deepCopyJson (const juce::var& value);

// The 32-digit lower-case form of a UUID text, or an empty text for the nil UUID.
juce::String canonicalPresetId (const juce::String& id);

// The preset name a file stands for: its name without ".fenwa.json", or else without its last extension.
juce::String presetNameForFile (const juce::File& file);

// The file that "Save" proposes for a preset: named by the preset, with the characters a file
// name cannot hold (or should not, for other systems) replaced by "-", plus ".fenwa.json", in
// documents when that folder exists (a fresh account often has none), else in home.
juce::File proposedPresetFile (const juce::String& presetName, const juce::File& documents, const juce::File& home);

// The file an export writes for the one chosen in the save dialog: ".fenwa.json" is added to a
// name that does not end in ".json", so that the import dialog lists the file.
juce::File presetFileForChoice (const juce::File& chosen);

// An integer reading of a JSON value that never overflows: numbers are truncated and clamped
// to the int range, texts read as numbers, anything else is 0.
int integerOf (const juce::var& value);
} // namespace fenwa
