#pragma once

#include <juce_core/juce_core.h>

namespace fenwa::commerce
{
/** Runs program with the file's full path as its only argument, straight from an argument vector
    (no shell, so nothing in the path is interpreted), and reports the program's own result: true
    when it exits with status 0, false when it cannot be started or exits with any other status or
    a signal. An opener still running after waitMs is taking care of the file in the foreground;
    that counts as opened and the process is reaped in the background. The file itself is never
    executed by this function. */
bool openWithProgram (const juce::String& program, const juce::File& file, int waitMs = 5000);

/** Opens the file with the desktop's default handler for its type ("xdg-open"). */
bool openWithDesktopHandler (const juce::File& file);
} // namespace fenwa::commerce
