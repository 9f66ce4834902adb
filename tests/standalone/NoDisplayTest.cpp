// The standalone program started where there is no display to open: it must say so and fail,
// not crash. Runs the built program itself, as a user's shell would.
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Run
{
    bool finished = false;
    int status = 0;
    juce::String output;
};

// Runs the program with DISPLAY set to display (unset when null) and a throwaway home; gives up
// on it after a minute, when it must have opened a window somewhere.
Run runStandalone (const char* display, const juce::File& home)
{
    Run run;
    const auto log = home.getChildFile ("output.txt");
    const std::string logPath = log.getFullPathName().toStdString(), homePath = home.getFullPathName().toStdString();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int out = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0)
            _exit (126);
        dup2 (out, STDOUT_FILENO);
        dup2 (out, STDERR_FILENO);
        if (display != nullptr)
            setenv ("DISPLAY", display, 1);
        else
            unsetenv ("DISPLAY");
        unsetenv ("WAYLAND_DISPLAY");
        setenv ("HOME", homePath.c_str(), 1);
        execl (FENWA_STANDALONE_PROGRAM, FENWA_STANDALONE_PROGRAM, (char*) nullptr);
        _exit (127);
    }
    if (pid < 0)
        return run;

    for (int i = 0; i < 600 && ! run.finished; ++i)
    {
        run.finished = waitpid (pid, &run.status, WNOHANG) == pid;
        if (! run.finished)
            juce::Thread::sleep (100);
    }
    if (! run.finished)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
    run.output = log.loadFileAsString();
    return run;
}
} // namespace

TEST (StandaloneWithoutDisplay, SaysSoAndExitsWithAFailure)
{
    struct Case { const char* name; const char* display; };
    const Case cases[] = { { "DISPLAY not set", nullptr }, { "DISPLAY set to a display nobody serves", ":999" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const fenwa::test::TempFolder home;
        const auto run = runStandalone (c.display, home.folder);
        ASSERT_TRUE (run.finished) << "the program did not end: " << run.output;
        ASSERT_TRUE (WIFEXITED (run.status)) << "ended by signal " << WTERMSIG (run.status) << ": " << run.output;
        EXPECT_NE (WEXITSTATUS (run.status), 0) << run.output;
        EXPECT_EQ (run.output, "Ostrel Fenwa needs a graphical display; DISPLAY is not set or cannot be opened\n");
    }
}
