// On a nearly full disk a library write or an export either completes or leaves the old file as it
// was, and says why. Each writer runs on a small file system of its own with 0 to 8 pages free.
#include "core/AtomicFile.h"
#include "core/LibraryStore.h"
#include "core/PluginProcessor.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using fenwa::test::TempFolder;
using fenwa::test::writeFile;

namespace
{
constexpr int pageBytes = 4096;

// A tmpfs of a few hundred pages mounted over a folder while the object lives.
class SmallFileSystem
{
public:
    SmallFileSystem (const juce::File& folder, int pages) : mountPoint (folder)
    {
        mountPoint.createDirectory();
        const auto options = "size=" + std::to_string (pages * pageBytes);
        mounted = ::mount ("tmpfs", path(), "tmpfs", 0, options.c_str()) == 0;
        if (! mounted)
            whyNot = std::strerror (errno);
    }

    ~SmallFileSystem()
    {
        if (mounted)
            ::umount2 (path(), MNT_DETACH);
    }

    long freePages() const
    {
        struct statvfs s {};
        return ::statvfs (path(), &s) == 0 ? (long) s.f_bavail * (long) s.f_frsize / pageBytes : -1;
    }

    // Takes all but `pages` free pages with a filler file; false when the count does not come out.
    bool leaveFree (long pages)
    {
        const int fd = ::open (mountPoint.getChildFile ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return false;
        const std::vector<char> page ((size_t) pageBytes, 'f');
        for (long n = freePages() - pages; n > 0; --n)
            if (::write (fd, page.data(), page.size()) != (ssize_t) page.size())
                break;
        ::close (fd);
        return freePages() == pages;
    }

    const juce::File mountPoint;
    bool mounted = false;
    std::string whyNot;

private:
    const char* path() const { return mountPoint.getFullPathName().toRawUTF8(); }
};

// Every file under folder but the filler, by relative path, with its bytes; leftovers of a write
// are listed too (they are hidden), so a temporary file that stayed behind shows.
std::map<juce::String, juce::MemoryBlock> contentOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        if (f.getFileName() != "filler" && (! f.isHidden() || fenwa::isAtomicWriteLeftover (f)))
        {
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            files[f.getRelativePathFrom (folder)] = bytes;
        }
    return files;
}

juce::StringArray manyIds (int count)
{
    juce::StringArray ids;
    for (int i = 0; i < count; ++i)
        ids.add (juce::Uuid().toString());
    return ids;
}

// One bench per call: a small file system with the library (or the export) on it, and a folder
// on the ordinary disk for what the user picks elsewhere.
struct Bench
{
    TempFolder temp;
    SmallFileSystem small { temp / "Small", 256 };
    const juce::File outside = temp / "Outside";
    juce::File root = small.mountPoint.getChildFile ("Library");
    std::unique_ptr<FenwaProcessor> processor;

    void open() { processor = std::make_unique<FenwaProcessor> (root); }
};

struct Writer
{
    const char* name;
    std::function<void (Bench&)> prepare;                   // the old content, before the disk fills
    std::function<bool (Bench&, juce::String&)> call;       // the write, with its message
    std::function<bool (Bench&)> holdsNewContent;           // after a call that returned true
};

const juce::String longText = juce::String::repeatedString ("steady as a rock ", 700); // three pages

const Writer writers[] = {
    { "favourites",
      [] (Bench& b) {
          writeFile (b.root.getChildFile ("Favorites.json"), fenwa::test::compactFavourites (manyIds (300)));
          b.open();
      },
      [] (Bench& b, juce::String& error) { const bool ok = b.processor->toggleFavorite ("newcomer"); error = b.processor->lastError; return ok; },
      [] (Bench& b) { const auto ids = b.processor->store.readFavorites(); return ids.size() == 301 && ids.contains ("newcomer"); } },

    { "playlists",
      [] (Bench& b) {
          juce::Array<juce::var> lists;
          for (auto* name : { "Live Set", "Recording" })
          {
              auto* list = new juce::DynamicObject();
              list->setProperty ("name", name);
              const auto ids = manyIds (120);
              list->setProperty ("ids", juce::Array<juce::var> (ids.begin(), ids.size()));
              lists.add (juce::var (list));
          }
          writeFile (b.root.getChildFile ("Playlists.json"), juce::JSON::toString (juce::var (lists)));
          b.open();
      },
      [] (Bench& b, juce::String& error) { const bool ok = b.processor->createPlaylist ("Fresh"); error = b.processor->lastError; return ok; },
      [] (Bench& b) { const auto lists = b.processor->store.readPlaylists(); return lists.size() == 3 && lists[2]["name"] == "Fresh" && lists[1]["ids"].size() == 120; } },

    { "preferences",
      [] (Bench& b) {
          writeFile (b.root.getChildFile ("Preferences.json"), R"({"schemaVersion": 1, "tunerA4": 440, "notes": ")" + longText + "\"}");
          b.open();
      },
      [] (Bench& b, juce::String& error) { const bool ok = b.processor->setTunerReference (445); error = b.processor->lastError; return ok; },
      [] (Bench& b) {
          const auto stored = juce::JSON::parse (b.root.getChildFile ("Preferences.json"));
          return b.processor->store.readTunerReference() == 445 && stored["notes"] == longText;
      } },

    { "user preset",
      [] (Bench& b) {
          auto record = fenwa::test::presetRecord ("Stored", "6b3e1a3c9d2f4e5a8b7c6d5e4f3a2b1c");
          juce::String error;
          ASSERT_TRUE (fenwa::LibraryStore (b.root).writePreset (record, error)) << error;
      },
      [] (Bench& b, juce::String& error) {
          auto record = fenwa::test::presetRecord ("Stored", "6b3e1a3c9d2f4e5a8b7c6d5e4f3a2b1c");
          record.getDynamicObject()->setProperty ("notes", longText);
          return fenwa::LibraryStore (b.root).writePreset (record, error);
      },
      [] (Bench& b) {
          const auto stored = juce::JSON::parse (fenwa::LibraryStore (b.root).presetFile ("6b3e1a3c9d2f4e5a8b7c6d5e4f3a2b1c"));
          return stored["notes"] == longText;
      } },

    { "import",
      [] (Bench& b) {
          b.root.getChildFile ("Presets").createDirectory();
          writeFile (b.outside.getChildFile ("Incoming.json"),
                     fenwa::test::presetText ("Incoming").replace ("\"version\": \"2.0.0-design\"", "\"notes\": \"" + longText + "\""));
          b.open();
      },
      [] (Bench& b, juce::String& error) { const bool ok = b.processor->importPreset (b.outside.getChildFile ("Incoming.json"), true); error = b.processor->lastError; return ok; },
      [] (Bench& b) {
          const auto files = b.root.getChildFile ("Presets").findChildFiles (juce::File::findFiles, false, "*.json");
          return files.size() == 1 && juce::JSON::parse (files[0])["notes"] == longText;
      } },

    { "export",
      [] (Bench& b) {
          b.root = b.temp / "Library"; // the library stays on the ordinary disk
          writeFile (b.small.mountPoint.getChildFile ("Sound.fenwa.json"), longText);
          b.open();
      },
      [] (Bench& b, juce::String& error) { const bool ok = b.processor->savePreset (b.small.mountPoint.getChildFile ("Sound.fenwa.json")); error = b.processor->lastError; return ok; },
      [] (Bench& b) {
          const auto saved = juce::JSON::parse (b.small.mountPoint.getChildFile ("Sound.fenwa.json"));
          return saved["name"] == "Sound" && saved["id"] == b.processor->presets[b.processor->presetIndex.load()]["id"];
      } },
};
} // namespace

TEST (FullDisk, EveryWriterKeepsTheOldFileOrWritesTheWholeNewOne)
{
    for (const auto& writer : writers)
    {
        int succeeded = 0, failed = 0;
        for (long pagesFree = 0; pagesFree <= 8; ++pagesFree)
        {
            SCOPED_TRACE (std::string (writer.name) + ", " + std::to_string (pagesFree) + " pages free");
            Bench bench;
            if (! bench.small.mounted)
                GTEST_SKIP() << "a small file system cannot be mounted here (" << bench.small.whyNot << ")";

            writer.prepare (bench);
            ASSERT_TRUE (bench.small.leaveFree (pagesFree)) << bench.small.freePages() << " pages free";
            const auto before = contentOf (bench.small.mountPoint);

            juce::String error;
            if (writer.call (bench, error))
            {
                ++succeeded;
                EXPECT_TRUE (writer.holdsNewContent (bench));
            }
            else
            {
                ++failed;
                EXPECT_TRUE (contentOf (bench.small.mountPoint) == before) << "the old content changed";
                EXPECT_TRUE (error.contains ("the disk is full")) << error;
            }
            bench.processor.reset();
        }
        // The new content needs more than none and less than eight pages, so both outcomes occur.
        EXPECT_GT (failed, 0) << writer.name;
        EXPECT_GT (succeeded, 0) << writer.name;
    }
}
