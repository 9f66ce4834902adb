#include "core/AtomicFile.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdio>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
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

// Most file systems take names of at most 255 bytes; the target's name is shortened in the
// temporary name so that a target whose own name fits can always be written.
constexpr int maxNameBytes = 255;

juce::String cutToBytes (juce::String name, int maxBytes)
{
    while ((int) name.getNumBytesAsUTF8() > maxBytes)
        name = name.dropLastCharacters (1);
    return name;
}

juce::File temporarySibling (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();
    for (;;)
    {
        const auto tail = "." + juce::String::toHexString (random.nextInt64()) + leftoverSuffix;
        const auto name = "." + cutToBytes (target.getFileName(), maxNameBytes - 1 - (int) tail.getNumBytesAsUTF8()) + tail;
        const auto candidate = target.getSiblingFile (name);
        if (! candidate.exists())
            return candidate;
    }
}

juce::String failure (const juce::String& sentence, const juce::File& target, const juce::String& reason)
{
    return sentence + " " + target.getFullPathName().quoted() + ": " + reason;
}

const juce::String notWrittenWhole ("the file could not be written whole");

#if ! JUCE_WINDOWS
// The file system's refusal in words a user can act on.
juce::String plainReason (int code)
{
    switch (code)
    {
        case ENOSPC:       return "the disk is full";
        case EDQUOT:       return "the disk quota is used up";
        case EACCES:
        case EPERM:        return "permission was denied";
        case EROFS:        return "the disk is read-only";
        case ENOENT:       return "the folder does not exist";
        case ENOTDIR:      return "a file stands where a folder should be";
        case EISDIR:       return "a folder of that name is in the way";
        case ENAMETOOLONG: return "the name is too long";
        case EIO:          return "the disk reported an error";
        default:           return juce::String (std::strerror (code)).toLowerCase();
    }
}

// Writes every byte to a new file and syncs it, then checks its size. A write can take fewer
// bytes than asked (a nearly full disk takes what fits and fails the rest), and JUCE's stream
// does not report that, so this loops on the descriptor itself. Sets the reason on failure;
// opened tells whether the file could be created at all.
bool writeWholeFile (const juce::File& file, const juce::String& text, bool& opened, juce::String& reason)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    opened = fd >= 0;
    if (! opened)
    {
        reason = plainReason (errno);
        return false;
    }

    const auto bytes = text.removeCharacters ("\r"); // "\n" line ends only
    const char* data = bytes.toRawUTF8();
    const auto size = bytes.getNumBytesAsUTF8();

    int code = 0;
    for (size_t done = 0; done < size && code == 0;)
    {
        const auto n = ::write (fd, data + done, size - done);
        if (n > 0)
            done += (size_t) n;
        else if (n == 0)
            code = ENOSPC; // nothing taken and nothing said: there is no room
        else if (errno != EINTR)
            code = errno;
    }
    if (code == 0 && ::fsync (fd) != 0) // the content is on disk before the rename
        code = errno;

    struct stat written {};
    const bool whole = code == 0 && ::fstat (fd, &written) == 0 && written.st_size == (off_t) size;
    if (::close (fd) != 0 && code == 0)
        code = errno;

    if (code != 0)
        reason = plainReason (code);
    else if (! whole)
        reason = notWrittenWhole;
    return code == 0 && whole;
}
#else
bool writeWholeFile (const juce::File& file, const juce::String& text, bool& opened, juce::String& reason)
{
    juce::FileOutputStream out (file, 16384);
    opened = ! out.failedToOpen();
    if (! opened)
    {
        reason = out.getStatus().getErrorMessage();
        return false;
    }
    const bool written = out.writeText (text, false, false, "\n");
    out.flush();
    const auto expected = (juce::int64) text.removeCharacters ("\r").getNumBytesAsUTF8();
    if (written && ! out.getStatus().failed() && out.getPosition() == expected)
        return true;
    reason = out.getStatus().failed() ? out.getStatus().getErrorMessage() : notWrittenWhole;
    return false;
}
#endif
} // namespace

bool replaceFileAtomically (const juce::File& target, const juce::String& text,
                            const AtomicWriteMessages& messages, juce::String& error)
{
    juce::TemporaryFile temporary (target, temporarySibling (target)); // deletes the file when it goes out of scope

    bool opened = false;
    juce::String reason;
    if (! writeWholeFile (temporary.getFile(), text, opened, reason))
    {
        error = failure (opened ? messages.writeFailed : messages.cannotOpen, target, reason);
        return false;
    }

    if (! renameOver (temporary.getFile(), target))
    {
       #if JUCE_WINDOWS
        error = failure (messages.cannotReplace, target, "the file could not be replaced");
       #else
        error = failure (messages.cannotReplace, target, plainReason (errno));
       #endif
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
