// Every library write and every export must reach the disk in the order that survives a power
// loss: the new content first, then the rename, then the folder that holds the new name.
#include "core/LibraryStore.h"
#include "core/PluginProcessor.h"
#include "tests/library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The calls to the file system that decide durability, as the test thread made them.
thread_local std::vector<std::string>* recorded = nullptr;

std::string pathOf (int fd)
{
    char path[4096];
    const auto length = ::readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string ("?");
}

template <typename Function>
Function* next (const char* name)
{
    return reinterpret_cast<Function*> (::dlsym (RTLD_NEXT, name));
}
} // namespace

// These stand in for the C library's own functions in this test program and pass every call on.
extern "C" int fsync (int fd)
{
    if (recorded != nullptr)
        recorded->push_back ("sync " + pathOf (fd));
    return next<int (int)> ("fsync") (fd);
}

extern "C" int fdatasync (int fd)
{
    if (recorded != nullptr)
        recorded->push_back ("sync " + pathOf (fd));
    return next<int (int)> ("fdatasync") (fd);
}

extern "C" int rename (const char* from, const char* to) noexcept
{
    if (recorded != nullptr)
        recorded->push_back ("rename " + std::string (from) + " " + std::string (to));
    return next<int (const char*, const char*)> ("rename") (from, to);
}

namespace
{
std::vector<std::string> callsDuring (const std::function<void()>& write)
{
    std::vector<std::string> calls;
    recorded = &calls;
    write();
    recorded = nullptr;
    return calls;
}

// "" when the calls make the target durable, else what is missing.
std::string durabilityFault (const std::vector<std::string>& calls, const juce::File& target)
{
    const auto targetPath = target.getFullPathName().toStdString();
    const auto folderPath = target.getParentDirectory().getFullPathName().toStdString();

    size_t renameAt = calls.size();
    std::string temporary;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        const auto& call = calls[i];
        if (call.rfind ("rename ", 0) == 0 && call.size() > targetPath.size()
            && call.compare (call.size() - targetPath.size() - 1, std::string::npos, " " + targetPath) == 0)
        {
            renameAt = i;
            temporary = call.substr (7, call.size() - 7 - targetPath.size() - 1);
        }
    }
    if (renameAt == calls.size())
        return "no rename onto the target";

    bool contentSynced = false, folderSynced = false;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        contentSynced |= i < renameAt && calls[i] == "sync " + temporary;
        folderSynced |= i > renameAt && calls[i] == "sync " + folderPath;
    }
    if (! contentSynced)
        return "the temporary file was not synced before the rename";
    if (! folderSynced)
        return "the folder was not synced after the rename";
    return {};
}

std::string joined (const std::vector<std::string>& calls)
{
    std::string text;
    for (const auto& call : calls)
        text += call + "\n";
    return text;
}
} // namespace

TEST (DurableWrites, EveryLibraryWriteAndExportSyncsContentThenRenameThenFolder)
{
    fenwa::test::TempFolder temp;
    const auto root = temp / "Library";
    FenwaProcessor processor (root);
    const fenwa::LibraryStore& store = processor.store;
    const auto exported = temp / "Export.fenwa.json";
    juce::String error;

    // Each writer makes a target that exists already, so the rename replaces a file.
    ASSERT_TRUE (processor.toggleFavorite ("first"));
    ASSERT_TRUE (processor.createPlaylist ("First"));
    ASSERT_TRUE (processor.setTunerReference (441));
    ASSERT_TRUE (processor.savePreset (exported)) << processor.lastError;

    const auto preset = processor.presets[processor.presetIndex.load()];
    const std::pair<juce::File, std::function<void()>> writes[] = {
        { root.getChildFile ("Favorites.json"), [&] { EXPECT_TRUE (processor.toggleFavorite ("second")); } },
        { root.getChildFile ("Playlists.json"), [&] { EXPECT_TRUE (processor.createPlaylist ("Second")); } },
        { root.getChildFile ("Preferences.json"), [&] { EXPECT_TRUE (processor.setTunerReference (442)); } },
        { store.presetFile (preset["id"].toString()), [&] { EXPECT_TRUE (store.writePreset (preset, error)) << error; } },
        { exported, [&] { EXPECT_TRUE (processor.savePreset (exported)) << processor.lastError; } } };

    for (const auto& [target, write] : writes)
    {
        const auto calls = callsDuring (write);
        EXPECT_EQ (durabilityFault (calls, target), "") << target.getFileName() << "\n" << joined (calls);
    }
}
