/*
 * Starts a program on a file with posix_spawnp and judges the open by the program's exit, polling
 * waitpid every 10 ms up to waitMs: exit status 0 is success; any other status, a signal or a wait
 * error is failure; and a program still running at the deadline counts as success and is reaped by
 * a detached thread.
 */
#include "updates/DesktopOpener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fenwa::commerce
{
namespace
{
enum class ChildState
{
    exitedWell,
    failed,
    running
};

// The deadline is now plus waitMs; with waitMs 0 exactly one poll is made, so a child that has not
// already exited reads as running.
ChildState waitForChild (pid_t child, int waitMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + waitMs;

    for (;;)
    {
        int status = 0;
        const auto result = waitpid (child, &status, WNOHANG);

        if (result == child)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? ChildState::exitedWell : ChildState::failed;

        if (result < 0 && errno != EINTR)
            return ChildState::failed;

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return ChildState::running;

        juce::Thread::sleep (10);
    }
}
} // namespace

bool openWithProgram (const juce::String& program, const juce::File& file, int waitMs)
{
    if (program.isEmpty() || file.getFullPathName().isEmpty())
        return false;

    // Both strings outlive the spawn call; posix_spawnp does not modify its argument vector.
    const std::string programName = program.toStdString();
    const std::string path = file.getFullPathName().toStdString();
    char* const arguments[] = { const_cast<char*> (programName.c_str()), const_cast<char*> (path.c_str()), nullptr };

    pid_t child = 0;

    if (posix_spawnp (&child, programName.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;

    switch (waitForChild (child, waitMs))
    {
        case ChildState::exitedWell:
            return true;

        case ChildState::failed:
            return false;

        case ChildState::running:
            // The detached thread waits without WNOHANG, retrying on EINTR, so the finished child
            // does not linger as a zombie.
            std::thread ([child] { int status = 0; while (waitpid (child, &status, 0) < 0 && errno == EINTR) {} }).detach();
            return true;
    }

    return false;
}

bool openWithDesktopHandler (const juce::File& file)
{
    return openWithProgram ("xdg-open", file);
}
} // namespace fenwa::commerce
