#pragma once

#include <juce_core/juce_core.h>

namespace fenwa
{
// The sentences a failed replacement starts with; the target's path and the reason follow them,
// as in: Cannot write preset "/home/me/Warm Glass.fenwa.json": the disk is full
struct AtomicWriteMessages
{
    juce::String cannotOpen;
    juce::String writeFailed;
    juce::String cannotReplace;
};

// Writes text (UTF-8, no byte-order mark, "\n" line ends) to a hidden temporary file beside the
// target, syncs it to disk, checks that all of it is there, renames it over the target and syncs
// the folder, so the target holds either its old or its new content, also on a full disk or after
// a power loss. The temporary file is removed on every path. The folder must exist.
bool replaceFileAtomically (const juce::File& target, const juce::String& text,
                            const AtomicWriteMessages& messages, juce::String& error);

// Keeps the file's present content under its own name followed by suffix (then " (2)" before the
// suffix, and so on), never over an existing file. On POSIX the copy is a second name for the same
// data, so it works without read access and costs nothing. False when nothing could be kept.
bool keepBeside (const juce::File& file, const juce::String& suffix, juce::File& kept);

// Temporary files are hidden and end in ".fenwa-tmp", so no reader that looks for "*.json"
// can mistake one for a library file, even when a crash leaves it behind.
bool isAtomicWriteLeftover (const juce::File& file);

// Deletes leftovers of interrupted writes in the folder (not recursive) that are older than
// minimumAge, so that a write in progress in another instance is left alone.
void removeAtomicWriteLeftovers (const juce::File& folder, juce::RelativeTime minimumAge);
} // namespace fenwa
