#include "core/AtomicFile.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace fenwa
{
namespace
{
const juce::String leftoverSuffix (".fenwa-tmp");

// One rename in the same folder: the target is either the old or the new file. JUCE's own
// replacement falls back to deleting the target and copying, which can lose it half way.
bool renameOver (const juce::File& source, const juce::File& target)
{
   #if JUCE_WINDOWS
    return juce::TemporaryFile (target, source).overwriteTargetFileWithTemporary();
   #else
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
}

// A rename is durable only once the folder that holds the name is on disk too; without this a
// power loss can bring back the old name, or none. Best effort: the new content is in place
// already, and some file systems cannot sync a folder.
void syncFolder (const juce::File& folder)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (folder);
   #else
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
   #endif
}

juce::File temporarySibling (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();
    for (;;)
    {
        const auto name = "." + target.getFileName() + "." + juce::String::toHexString (random.nextInt64()) + leftoverSuffix;
        const auto candidate = target.getSiblingFile (name);
        if (! candidate.exists())
            return candidate;
    }
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const juce::String& text,
                            const AtomicWriteMessages& messages, juce::String& error)
{
    juce::TemporaryFile temporary (target, temporarySibling (target)); // deletes the file when it goes out of scope

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (out.failedToOpen())
        {
            error = messages.cannotOpen;
            return false;
        }

        const bool written = out.writeText (text, false, false, "\n");
        out.flush(); // JUCE's flush ends in fsync, so the content is on disk before the rename
        if (! written || out.getStatus().failed())
        {
            error = messages.writeFailed.isNotEmpty() ? messages.writeFailed : out.getStatus().getErrorMessage();
            if (error.isEmpty())
                error = messages.cannotOpen;
            return false;
        }
    }

    if (! renameOver (temporary.getFile(), target))
    {
        error = messages.cannotReplace;
        return false;
    }
    syncFolder (target.getParentDirectory());
    return true;
}

bool keepBeside (const juce::File& file, const juce::String& suffix, juce::File& kept)
{
    for (int n = 1; n <= 1000; ++n)
    {
        const auto candidate = file.getSiblingFile (file.getFileName() + (n == 1 ? juce::String() : " (" + juce::String (n) + ")") + suffix);
       #if ! JUCE_WINDOWS
        if (::link (file.getFullPathName().toRawUTF8(), candidate.getFullPathName().toRawUTF8()) == 0)
        {
            kept = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
       #endif
        if (candidate.exists())
            continue;
        if (! file.copyFileTo (candidate))
            return false;
        kept = candidate;
        return true;
    }
    return false;
}

bool isAtomicWriteLeftover (const juce::File& file)
{
    const auto name = file.getFileName();
    return name.startsWithChar ('.') && name.endsWith (leftoverSuffix);
}

void removeAtomicWriteLeftovers (const juce::File& folder, juce::RelativeTime minimumAge)
{
    if (! folder.isDirectory())
        return;

    const auto cutoff = juce::Time::getCurrentTime() - minimumAge;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + leftoverSuffix,
                                                   juce::File::FollowSymlinks::no))
        if (isAtomicWriteLeftover (file) && file.getLastModificationTime() <= cutoff)
            file.deleteFile();
}
} // namespace fenwa
