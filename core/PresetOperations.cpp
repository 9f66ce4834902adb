#include "core/PluginProcessor.h"

#include "core/AtomicFile.h"
#include "core/BoundedParse.h"
#include "core/PresetRecord.h"

#include <cmath>

namespace
{
constexpr juce::int64 maxPresetFileBytes = 10485760;

using Lock = std::lock_guard<std::mutex>;

// Runs once per record at start-up over the records read so far, so it looks the key up without
// making an Identifier (a locked string-pool search) for every record it passes.
bool libraryHasId (const juce::var& presets, const juce::String& id)
{
    static const juce::Identifier idKey ("id");
    if (const auto* records = presets.getArray())
        for (const auto& record : *records)
            if (auto* object = record.getDynamicObject())
                if (const auto* stored = object->getProperties().getVarPointer (idKey); stored != nullptr && stored->toString() == id)
                    return true;
    return false;
}

// A new library array holding the old one's records and one more. Records never change once they
// are in the library, so sharing them keeps every holder of the old array whole (a running
// search, for instance) at the cost of one reference per record, not a copy of the library.
juce::var withRecordAppended (const juce::var& library, const juce::var& record)
{
    juce::Array<juce::var> records;
    if (const auto* existing = library.getArray())
        records = *existing;
    records.add (record);
    return juce::var (std::move (records));
}

double unit (double v)
{
    return juce::jlimit (0.0, 1.0, v);
}

// The search profile of the current sound, estimated from its parameters for an export.
juce::var estimateProfile (const fenwa::ParameterSnapshot& v, fenwa::FeatureFlags& flags)
{
    using namespace fenwa::param;
    flags = fenwa::deriveFeatureFlags (v, 0.0);

    const double gain = v[ampChannel] < 0.5f ? v[ampGain] * 0.035 : v[ampGain] * 0.1 + 0.12;
    const double warmth = 0.5 - 0.045 * (double) (v[ampTreble] - 5.0f);
    const double brightness = 0.5 + 0.07 * (double) (v[ampTreble] - 5.0f) + 0.035 * (double) (v[ampPresence] - 5.0f);
    const double body = 0.5 + 0.06 * (double) (v[ampBass] - 5.0f);

    double space = 0.0;
    if (flags.reverb) space += 0.012 * v[reverbMix] + 0.035 * v[reverbDecay];
    if (flags.delay)  space += 0.005 * v[delayMix];
    if (flags.room)   space += 0.002 * v[cabRoom];

    double width = 0.0;
    if (! flags.mono && (flags.chorus || flags.delay || flags.reverb || flags.room || flags.motion))
    {
        width = 0.55 + 0.003 * (double) (v[modWidth] - 100.0f);
        if (flags.chorus) width += 0.002 * v[chorusMix];
        if (flags.reverb) width += 0.002 * v[reverbMix];
    }

    double motion = 0.0;
    if (flags.modulation) motion += 0.01 * v[modMotion] + 0.005 * v[modTremDepth];
    if (flags.chorus)     motion += 0.002 * v[chorusMix];

    const double shimmer = flags.reverb ? 0.01 * v[modShimmer] : 0.0;

    auto* profile = new juce::DynamicObject();
    const std::pair<const char*, double> entries[] = {
        { "gain", unit (gain) }, { "warmth", unit (warmth) }, { "brightness", unit (brightness) },
        { "body", unit (body) }, { "space", unit (space) }, { "width", unit (width) },
        { "attack", 0.5 }, { "tightness", 0.5 }, { "sustain", 0.5 }, { "dynamics", 0.5 },
        { "motion", unit (motion) }, { "shimmer", shimmer } };
    for (const auto& [key, number] : entries)
        profile->setProperty (key, number);

    flags = fenwa::deriveFeatureFlags (v, unit (width));
    return juce::var (profile);
}

juce::var characterOf (const juce::var& profile)
{
    auto percent = [&profile] (const char* key, bool inverted)
    {
        const double x = (double) profile[key];
        return (int) std::nearbyint (100.0 * (inverted ? 1.0 - x : x)); // halves go to the even neighbour
    };

    auto* character = new juce::DynamicObject();
    character->setProperty ("clean", percent ("gain", true));
    character->setProperty ("warmth", percent ("warmth", false));
    character->setProperty ("brightness", percent ("brightness", false));
    character->setProperty ("body", percent ("body", false));
    character->setProperty ("ambience", percent ("space", false));
    return juce::var (character);
}

// The playlists a change is made to: the file's, or this instance's where the file is missing or
// cannot be read.
juce::var playlistsToChange (const fenwa::LibraryStore& store, const juce::var& shown)
{
    bool fromFile = false;
    auto lists = store.readPlaylists (&fromFile);
    if (fromFile)
        return lists;
    return shown.isArray() ? shown.clone() : juce::var (juce::Array<juce::var>());
}

// Writes value through one of the store's writers and, once the file holds it, makes it this
// instance's; lastError takes the store's message: why it failed, or, on success, empty or where
// an unreadable file was kept.
template <typename Writer, typename Value, typename Member>
bool writeAndKeep (const fenwa::LibraryStore& store, Writer write, const Value& value, Member& member, juce::String& lastError)
{
    juce::String message;
    const bool written = (store.*write) (value, message);
    lastError = message;
    if (written)
        member = value;
    return written;
}
} // namespace

bool FenwaProcessor::importPresetData (juce::var record, bool persist, bool assignNewId)
{
    juce::String error;
    if (! fenwa::normalisePresetRecord (record, error))
    {
        lastError = error;
        return false;
    }

    auto* object = record.getDynamicObject();
    if (assignNewId)
    {
        object->setProperty ("id", juce::Uuid().toString());
    }
    else
    {
        // The record keeps the canonical spelling its file is named by, so that two spellings of
        // one UUID cannot both enter the library.
        const auto written = record["id"].toString();
        const auto canonical = fenwa::canonicalPresetId (written);
        if (canonical.isEmpty())
        {
            lastError = "Invalid local preset UUID";
            return false;
        }
        if (libraryHasId (presets, written))
        {
            lastError = "Duplicate preset UUID";
            return false;
        }
        object->setProperty ("id", canonical);
    }

    if (libraryHasId (presets, record["id"].toString()))
    {
        lastError = "Duplicate preset UUID";
        return false;
    }

    if (persist && ! store.writePreset (record, lastError))
        return false;

    if (! persist && ! assignNewId)
    {
        presets.append (record); // start-up: nobody else holds the array yet
    }
    else
    {
        presets = withRecordAppended (presets, record);
    }
    lastError.clear();
    return true;
}

bool FenwaProcessor::loadPreset (int index)
{
    const Lock lock (libraryMutex);

    const auto* library = presets.getArray();
    if (library == nullptr || index < 0 || index >= library->size())
        return false;

    const auto record = library->getReference (index);
    auto* parameters = record["parameters"].getDynamicObject();
    if (parameters == nullptr)
        return false;

    for (const auto& entry : parameters->getProperties())
        if (! std::isfinite ((double) entry.value))
            return false;

    const auto& records = fenwa::registry();
    ++paramGeneration;
    for (const auto& entry : parameters->getProperties())
    {
        const int i = fenwa::indexOf (entry.name.toString());
        if (i < 0 || i == fenwa::param::globalBypass || i == fenwa::param::tempoBpm || records[(size_t) i].scope == "I")
            continue;
        setValue (i, (float) entry.value);
    }
    setValue (fenwa::param::visualAmpVariant, (float) record["visualVariant"]);
    presetIndex = index;
    presetName = record["name"].toString();
    ++paramGeneration;
    return true;
}

bool FenwaProcessor::savePreset (const juce::File& file)
{
    const Lock lock (libraryMutex);

    const auto name = fenwa::presetNameForFile (file);
    if (name.trim().isEmpty())
    {
        lastError = "Preset name is empty";
        return false;
    }
    if (! store.hasRoomForPreset (lastError))
        return false;

    const auto* library = presets.getArray();
    juce::var record;
    if (library != nullptr && ! library->isEmpty())
        record = fenwa::deepCopyJson (library->getReference (juce::jlimit (0, library->size() - 1, presetIndex.load())));
    if (record.getDynamicObject() == nullptr)
    {
        // An empty library has no preset to inherit from; the export still has to import again.
        record = juce::var (new juce::DynamicObject());
        record.getDynamicObject()->setProperty ("schemaVersion", 1);
    }

    const auto current = values();
    const auto& registry = fenwa::registry();
    auto* parameters = new juce::DynamicObject();
    for (int i = 0; i < fenwa::parameterCount; ++i)
    {
        const auto& p = registry[(size_t) i];
        if ((p.scope == "P" || p.scope == "R") && i != fenwa::param::globalBypass)
            parameters->setProperty (p.id, (double) current[(size_t) i]);
    }

    fenwa::FeatureFlags flags;
    const auto profile = estimateProfile (current, flags);
    auto* featureFlags = new juce::DynamicObject();
    fenwa::writeFeatureFlags (*featureFlags, flags, fenwa::FlagOrder::exportRecord);

    auto* object = record.getDynamicObject();
    object->setProperty ("id", juce::Uuid().toString());
    object->setProperty ("name", name.substring (0, 64));
    object->setProperty ("source", "User");
    object->setProperty ("designer", "User");
    object->setProperty ("bank", "My Presets");
    object->setProperty ("profileSource", "estimated-development");
    object->setProperty ("description", "User sound. Profile is estimated from saved parameters; not auditioned.");
    object->setProperty ("visualVariant", ampVariant.load());
    object->setProperty ("presetRevision", 1);
    object->setProperty ("bankCode", "");
    object->setProperty ("parameters", juce::var (parameters));
    object->setProperty ("featureFlags", juce::var (featureFlags));
    object->setProperty ("searchProfile", profile);
    object->setProperty ("character", characterOf (profile));
    object->setProperty ("tags", juce::Array<juce::var>());

    if (! fenwa::replaceFileAtomically (file, juce::JSON::toString (record, true, 15),
                                        { "Cannot write preset", "Preset write failed", "Cannot replace preset file" }, lastError))
        return false;

    juce::String storeError;
    if (! store.writePreset (record, storeError))
    {
        lastError = "Preset file saved, but local library failed: " + storeError;
        return false;
    }

    presets = withRecordAppended (presets, record);
    presetIndex = presets.size() - 1;
    presetName = record["name"].toString();
    lastError.clear();
    return true;
}

bool FenwaProcessor::importPreset (const juce::File& file, bool artistCollection)
{
    const Lock lock (libraryMutex);

    const auto size = file.getSize();
    if (size <= 0 || size > maxPresetFileBytes)
    {
        lastError = "Invalid preset size";
        return false;
    }

    juce::String text;
    juce::var record;
    if (fenwa::readTextFile (file, maxPresetFileBytes, text))
        fenwa::parseBoundedJson (text, record); // too deep or not JSON: void, refused as a schema error

    if (auto* object = record.getDynamicObject())
        object->setProperty ("artistCollection", artistCollection);

    return importPresetData (record, true, true);
}

// Favourite and playlist changes are made to the file as it is now, read under the library
// folder's lock, so that a change another instance on the same folder made meanwhile is kept;
// this instance's copy then becomes what was written. Whether a toggle adds or removes follows
// what this instance shows. A file that is missing or cannot be read holds nothing to build on:
// the change then goes onto this instance's copy, so a damaged file takes nothing with it.
bool FenwaProcessor::toggleFavorite (const juce::String& presetId)
{
    const Lock lock (libraryMutex);
    const fenwa::LibraryStore::FolderLock folderLock (store);

    const bool adding = ! favorites.contains (presetId);
    bool fromFile = false;
    auto ids = store.readFavorites (&fromFile);
    if (! fromFile)
        ids = favorites;
    ids.removeString (presetId);
    if (adding)
        ids.add (presetId);

    return writeAndKeep (store, &fenwa::LibraryStore::writeFavorites, ids, favorites, lastError);
}

bool FenwaProcessor::setTunerReference (int hz)
{
    const Lock lock (libraryMutex);

    hz = juce::jlimit (430, 450, hz);
    return writeAndKeep (store, &fenwa::LibraryStore::writeTunerReference, hz, tunerReferenceHz, lastError);
}

bool FenwaProcessor::createPlaylist (const juce::String& name)
{
    const Lock lock (libraryMutex);
    const fenwa::LibraryStore::FolderLock folderLock (store);

    auto lists = playlistsToChange (store, playlists);
    auto* list = new juce::DynamicObject();
    list->setProperty ("name", name.trim());
    list->setProperty ("ids", juce::Array<juce::var>());
    lists.append (juce::var (list));

    return writeAndKeep (store, &fenwa::LibraryStore::writePlaylists, lists, playlists, lastError);
}

bool FenwaProcessor::togglePlaylistPreset (int playlist, const juce::String& presetId)
{
    const Lock lock (libraryMutex);

    if (playlist < 0 || playlist >= playlists.size() || ! libraryHasId (presets, presetId))
        return false;

    const fenwa::LibraryStore::FolderLock folderLock (store);
    const auto shown = playlists[playlist];
    const auto* shownIds = shown["ids"].getArray();
    const bool adding = shownIds == nullptr || ! shownIds->contains (presetId);

    // The playlist is found in the file by its name, unique ignoring case; one that is not there
    // (the file was replaced meanwhile) is added as this instance shows it.
    auto lists = playlistsToChange (store, playlists);
    juce::var target;
    for (const auto& list : *lists.getArray())
        if (list["name"].toString().trim().equalsIgnoreCase (shown["name"].toString().trim()))
            target = list;
    if (target.isVoid())
    {
        target = shown.clone();
        lists.append (target);
    }

    juce::Array<juce::var> ids;
    if (const auto* stored = target["ids"].getArray())
        for (const auto& id : *stored)
            if (! (id.isString() && id.toString() == presetId))
                ids.add (id);
    if (adding)
        ids.add (presetId);

    if (auto* object = target.getDynamicObject())
        object->setProperty ("ids", ids);

    return writeAndKeep (store, &fenwa::LibraryStore::writePlaylists, lists, playlists, lastError);
}
