#pragma once

#include "tests/TestSupport.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fenwa::test
{
// Makes writes in a read-only folder really fail: as root, permissions are not enforced, so the
// process takes the identity of an ordinary user while this object lives.
class ScopedUnprivileged
{
public:
    ScopedUnprivileged()
    {
        if (geteuid() == 0)
            switched = seteuid (65534) == 0;
    }

    ~ScopedUnprivileged()
    {
        if (switched)
            [[maybe_unused]] const auto restored = seteuid (0);
    }

private:
    bool switched = false;
};

// Makes a file unreadable to this process while the object lives (chmod 000). Root ignores file
// modes, so as root the file and its folder are handed to an ordinary user whose identity the
// process takes; the folder stays writable for it. Check unreadable() before relying on it.
class UnreadableFile
{
public:
    explicit UnreadableFile (const juce::File& f) : file (f)
    {
        if (geteuid() == 0)
        {
            const auto folder = file.getParentDirectory().getFullPathName();
            switched = chown (folder.toRawUTF8(), ordinaryUser, ordinaryUser) == 0
                    && chown (path(), ordinaryUser, ordinaryUser) == 0
                    && chmod (path(), 0) == 0
                    && seteuid (ordinaryUser) == 0;
        }
        else
        {
            chmod (path(), 0);
        }
    }

    ~UnreadableFile()
    {
        if (switched)
            [[maybe_unused]] const auto restored = seteuid (0);
        chmod (path(), 0644);
    }

    bool unreadable() const { return ! juce::FileInputStream (file).openedOk(); }

    static constexpr const char* cannotMessage = "this process cannot make a file unreadable to itself (root without the right to take another user's identity)";

private:
    static constexpr uid_t ordinaryUser = 65534;
    const char* path() const { return file.getFullPathName().toRawUTF8(); }

    const juce::File file;
    bool switched = false;
};

// A complete, valid user preset record as a preset file holds it.
inline juce::String presetText (const juce::String& name, const juce::String& id = juce::Uuid().toString())
{
    return R"({
  "schemaVersion": 1,
  "dspModelVersion": "qorv-fenwa-1",
  "id": ")" + id + R"(",
  "presetRevision": 1,
  "name": ")" + name + R"(",
  "bank": "Test Bank",
  "bankCode": "TB",
  "category": "Clean",
  "focus": "clean/fingerstyle",
  "designer": "Tester",
  "source": "Factory",
  "description": "A fixture.",
  "tags": ["clean", "reverb"],
  "pickup": "single-coil",
  "character": {"clean": 89, "warmth": 58, "brightness": 68, "body": 52, "ambience": 29},
  "searchProfile": {"gain": 0.112, "warmth": 0.58, "brightness": 0.68, "body": 0.52, "space": 0.2855, "width": 0.622,
                    "attack": 0.7, "tightness": 0.55, "sustain": 0.3, "motion": 0.036, "shimmer": 0, "dynamics": 0.85},
  "profileSource": "design-seed",
  "featureFlags": {"chorus": false, "delay": false, "reverb": false, "room": false, "shimmer": false,
                   "tremolo": false, "motion": false, "mono": false, "wide": false},
  "searchAvailable": true,
  "visualVariant": 1,
  "thumbnailRef": "scene.amp.walnut",
  "parameters": {"amp.gain": 3.2, "amp.channel": 0, "amp.treble": 6, "reverb.enabled": 1, "reverb.mix": 18,
                 "chorus.enabled": 1, "chorus.mix": 18, "cab.model": 1, "gate.threshold": -74},
  "createdAt": "2026-09-24",
  "version": "2.0.0-design"
})";
}

inline juce::var presetRecord (const juce::String& name, const juce::String& id = juce::Uuid().toString())
{
    return juce::JSON::parse (presetText (name, id));
}

// count different ids of five base-36 digits each: 258,738 of them fill a 2 MB favourites file.
inline juce::StringArray shortIds (int count)
{
    juce::StringArray ids;
    ids.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
    {
        char digits[6] = {};
        for (int d = 4, n = i; d >= 0; --d, n /= 36)
            digits[d] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        ids.add (digits);
    }
    return ids;
}

// A favourites file as compact as JSON allows, holding the ids in order.
inline juce::String compactFavourites (const juce::StringArray& ids)
{
    return R"({"schemaVersion":1,"ids":[")" + ids.joinIntoString ("\",\"") + "\"]}";
}

inline void writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, "\n");
}

// The keys of a JSON object in their stored order, joined by commas.
inline juce::String keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& entry : o->getProperties())
            keys.add (entry.name.toString());
    return keys.joinIntoString (",");
}

inline juce::StringArray fileNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace fenwa::test
