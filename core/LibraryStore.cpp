#include "core/LibraryStore.h"

#include "core/AtomicFile.h"
#include "core/BoundedParse.h"

#include <algorithm>
#include <unordered_set>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace fenwa
{
namespace
{
const juce::String playlistRuleMessage = juce::String::fromUTF8 ("Use up to 8 playlists with unique names (1\xe2\x80\x93" "40 characters).");

// Interrupted writes are at most a few milliseconds old while they run; anything older is a leftover.
const juce::RelativeTime staleTemporaryAge = juce::RelativeTime::minutes (10);

juce::var readJsonFile (const juce::File& file, juce::int64 maxBytes)
{
    juce::String text;
    juce::var parsed;
    if (readTextFile (file, maxBytes, text))
        parseBoundedJson (text, parsed);
    return parsed;
}

bool readableFavorites (const juce::var& stored)
{
    return stored.getDynamicObject() != nullptr && stored["ids"].isArray();
}

bool readablePreferences (const juce::var& stored)
{
    return stored.getDynamicObject() != nullptr;
}

bool validPlaylists (const juce::var& playlists)
{
    const auto* lists = playlists.getArray();
    if (lists == nullptr || lists->size() > LibraryStore::maxPlaylists)
        return false;

    juce::StringArray names;
    for (const auto& list : *lists)
    {
        const auto name = list["name"].toString().trim();
        if (name.isEmpty() || name.length() > 40)
            return false;
        if (names.contains (name, true))
            return false;
        names.add (name);

        const auto* ids = list["ids"].getArray();
        if (ids == nullptr || ids->size() > LibraryStore::maxPlaylistEntries)
            return false;
        for (const auto& id : *ids)
            if (! id.isString() || id.toString().isEmpty() || id.toString().length() > LibraryStore::maxIdLength)
                return false;
    }
    return true;
}

// A file that its reader could not take (unreadable, damaged, too large or breaking a rule) was
// replaced by a default at start-up; before a write goes over it, the old file is kept beside it
// under a name that no reader takes, and message tells the user where. False, with the reason in
// message, when it could not be kept: then nothing may be written over it.
bool keepIfUnreadable (const juce::File& file, bool (*readable) (const juce::var&), juce::String& message)
{
    if (! file.existsAsFile() || readable (readJsonFile (file, LibraryStore::maxFileBytes)))
        return true;

    juce::File kept;
    if (! keepBeside (file, ".unreadable", kept))
    {
        message = file.getFileName() + " could not be read and could not be kept aside, so it was left as it is";
        return false;
    }
    message = file.getFileName() + " could not be read; it was kept as " + kept.getFileName();
    return true;
}

juce::var defaultPlaylists()
{
    juce::Array<juce::var> lists;
    for (auto* name : { "Live Set", "Recording", "Ambient Ideas", "Underground Tones" })
    {
        auto* list = new juce::DynamicObject();
        list->setProperty ("name", name);
        list->setProperty ("ids", juce::Array<juce::var>());
        lists.add (juce::var (list));
    }
    return lists;
}

bool countsAsPresetFile (const juce::File& file)
{
    const auto size = file.getSize();
    return size > 0 && size <= LibraryStore::maxFileBytes;
}

// Listing a folder that cannot be opened simply finds nothing, so a folder that exists but cannot
// be listed (its permissions, or a file in its place) is told apart here.
bool existsButCannotBeListed (const juce::File& folder)
{
    if (! folder.exists())
        return false;
    if (! folder.isDirectory())
        return true;
   #if JUCE_WINDOWS
    return false;
   #else
    auto* listing = opendir (folder.getFullPathName().toRawUTF8());
    if (listing == nullptr)
        return true;
    closedir (listing);
    return false;
   #endif
}

juce::Array<juce::File> presetFilesInReadOrder (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.json", juce::File::FollowSymlinks::yes);
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const auto byCase = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return byCase != 0 ? byCase < 0 : a.getFullPathName() < b.getFullPathName();
    });
    return files;
}
} // namespace

LibraryStore::LibraryStore (juce::File rootFolder)
    : root (rootFolder == juce::File() ? juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("QORV/Fenwa")
                                       : rootFolder)
{
}

juce::File LibraryStore::presetFile (const juce::String& id) const
{
    return presetFolder().getChildFile (juce::Uuid (id).toString() + ".json");
}

std::vector<juce::var> LibraryStore::readPresets (SkippedPresetFiles* skipped) const
{
    SkippedPresetFiles passedOver;
    if (existsButCannotBeListed (presetFolder()))
        passedOver.unreadableFolder = presetFolder();
    std::vector<juce::var> records;
    const auto files = presetFilesInReadOrder (presetFolder());
    for (int i = 0; i < files.size(); ++i)
    {
        if ((int) records.size() >= maxUserPresets)
        {
            passedOver.overLimit = files.size() - i;
            break;
        }

        const auto& file = files.getReference (i);
        juce::String text;
        if (! countsAsPresetFile (file))
        {
            ++passedOver.invalid;
            continue;
        }
        if (! readTextFile (file, maxFileBytes, text))
        {
            // A file that opens but cannot be read whole is damaged; one that does not open is
            // the user's to mend (permissions), so it is told apart.
            ++(juce::FileInputStream (file).openedOk() ? passedOver.invalid : passedOver.unreadable);
            continue;
        }

        juce::var record;
        parseBoundedJson (text, record);
        if (record.getDynamicObject() != nullptr) // arrays count as objects for var::isObject
            records.push_back (std::move (record));
        else
            ++passedOver.invalid;
    }

    if (skipped != nullptr)
        *skipped = passedOver;
    return records;
}

juce::StringArray LibraryStore::readFavorites (bool* fromFile) const
{
    juce::StringArray favorites;
    const auto stored = readJsonFile (root.getChildFile ("Favorites.json"), maxFileBytes);
    const bool readable = readableFavorites (stored);
    if (fromFile != nullptr)
        *fromFile = readable;
    if (! readable)
        return favorites;

    // A set of what was taken keeps the duplicate test constant in time: a favourites file of
    // 2 MB holds a quarter of a million ids.
    const auto& ids = *stored["ids"].getArray();
    std::unordered_set<juce::String> taken;
    taken.reserve ((size_t) ids.size());
    favorites.ensureStorageAllocated (ids.size());
    for (const auto& id : ids)
        if (id.isString() && id.toString().length() <= maxIdLength && taken.insert (id.toString()).second)
            favorites.add (id.toString());
    return favorites;
}

int LibraryStore::readTunerReference() const
{
    const auto stored = readJsonFile (root.getChildFile ("Preferences.json"), maxFileBytes);
    if (! readablePreferences (stored) || ! stored.hasProperty ("tunerA4"))
        return defaultTunerReference;

    const auto hz = (double) stored["tunerA4"];
    return std::isfinite (hz) ? (int) juce::jlimit (430.0, 450.0, hz) : 430;
}

juce::var LibraryStore::readPlaylists (bool* fromFile) const
{
    auto stored = readJsonFile (root.getChildFile ("Playlists.json"), maxFileBytes);
    const bool valid = validPlaylists (stored); // walks every entry: once is enough
    if (fromFile != nullptr)
        *fromFile = valid;
    return valid ? stored : defaultPlaylists();
}

bool LibraryStore::hasRoomForPreset (juce::String& error) const
{
    int stored = 0;
    for (const auto& file : presetFolder().findChildFiles (juce::File::findFiles, false, "*.json", juce::File::FollowSymlinks::yes))
        if (countsAsPresetFile (file))
            ++stored;

    if (stored < maxUserPresets)
        return true;

    error = "The library already holds " + juce::String (maxUserPresets) + " user presets; no more can be added";
    return false;
}

bool LibraryStore::writePreset (const juce::var& record, juce::String& error) const
{
    const auto file = presetFile (record["id"].toString());
    if (! file.existsAsFile() && ! hasRoomForPreset (error))
        return false;
    return atomicJson (file, record, error);
}

bool LibraryStore::writeFavorites (const juce::StringArray& ids, juce::String& error) const
{
    auto* object = new juce::DynamicObject();
    juce::var favorites (object);
    object->setProperty ("schemaVersion", 1);
    object->setProperty ("ids", juce::Array<juce::var> (ids.begin(), ids.size()));

    const auto file = root.getChildFile ("Favorites.json");
    return keepIfUnreadable (file, readableFavorites, error) && atomicJson (file, favorites, error);
}

bool LibraryStore::writeTunerReference (int hz, juce::String& error) const
{
    const auto file = root.getChildFile ("Preferences.json");
    if (! keepIfUnreadable (file, readablePreferences, error))
        return false;

    auto preferences = readJsonFile (file, maxFileBytes);
    if (! readablePreferences (preferences))
        preferences = juce::var (new juce::DynamicObject());

    preferences.getDynamicObject()->setProperty ("schemaVersion", 1);
    preferences.getDynamicObject()->setProperty ("tunerA4", juce::jlimit (430, 450, hz));
    return atomicJson (file, preferences, error);
}

bool LibraryStore::writePlaylists (const juce::var& playlists, juce::String& error) const
{
    if (! validPlaylists (playlists))
    {
        error = playlistRuleMessage;
        return false;
    }
    const auto file = root.getChildFile ("Playlists.json");
    return keepIfUnreadable (file, validPlaylists, error) && atomicJson (file, playlists, error);
}

// The lock is on the folder itself, so no lock file stands in it. flock, not fcntl: its lock
// belongs to the open folder, so two instances in one process exclude each other as well as
// two processes do.
LibraryStore::FolderLock::FolderLock (const LibraryStore& store)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (store);
   #else
    store.root.createDirectory(); // fails when another instance makes it at the same moment, which is as good
    descriptor = ::open (store.root.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    while (::flock (descriptor, LOCK_EX) != 0)
        if (errno != EINTR)
            break;
   #endif
}

LibraryStore::FolderLock::~FolderLock()
{
   #if ! JUCE_WINDOWS
    if (descriptor >= 0)
        ::close (descriptor);
   #endif
}

void LibraryStore::removeStaleTemporaryFiles() const
{
    removeAtomicWriteLeftovers (root, staleTemporaryAge);
    removeAtomicWriteLeftovers (presetFolder(), staleTemporaryAge);
}

bool LibraryStore::atomicJson (const juce::File& file, const juce::var& value, juce::String& error)
{
    const auto text = juce::JSON::toString (value, false, 15);
    if ((juce::int64) text.getNumBytesAsUTF8() > maxFileBytes)
    {
        error = "Library record exceeds 2 MB";
        return false;
    }

    const auto folder = file.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
    {
        error = "Cannot create library folder " + folder.getFullPathName().quoted() + ": " + made.getErrorMessage().toLowerCase();
        return false;
    }

    return replaceFileAtomically (file, text, { "Cannot open local library file", "Cannot write local library file",
                                                "Cannot replace local library record" }, error);
}
} // namespace fenwa
