/*
 * Tests openWithProgram, which hands an installer path to an opener program and reports whether
 * the installer was opened. Each test gets a fresh folder holding a script installer whose file
 * name carries shell quoting and command substitutions, plus generated opener scripts that record
 * what they received. anythingExecuted then shows whether the installer ran or whether its name
 * was ever interpreted by a shell.
 */
#include "updates/DesktopOpener.h"

#include "ReleaseServer.h"

#include <gtest/gtest.h>

using namespace fenwa::commerce;
using namespace fenwa::commerce::testing;

namespace
{
/** A folder with a stand-in opener program that records its arguments, and an "installer" that
    would leave a mark if it were ever executed. */
class OpenerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = makeUniqueFolder ("fenwa-opener");
        ASSERT_TRUE (folder.isDirectory());

        // If the path were passed through a shell, $(touch injected) or the backquoted touch would
        // create a marker file that anythingExecuted looks for.
        installer = folder.getChildFile ("Fenwa 0.3.0 $(touch injected); 'q' \"x\" `touch ticks`.pkg");
        // Run directly, the installer would leave an executed marker in the folder.
        ASSERT_TRUE (installer.replaceWithText ("#!/bin/sh\ntouch '" + folder.getFullPathName() + "/executed'\n", false, false, "\n"));
        ASSERT_TRUE (installer.setExecutePermission (true));
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** An opener that records its argument count and first argument, then runs tail. */
    juce::File opener (const juce::String& tail)
    {
        // The counter keeps each generated opener's file name distinct within one test.
        const auto script = folder.getChildFile ("opener-" + juce::String (++openers));
        const auto record = folder.getFullPathName();
        // The arguments are recorded before the tail runs, so even a failing or killed opener
        // leaves argc and argument behind.
        script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$#\" > '" + record + "/argc'\nprintf '%s' \"$1\" > '" + record + "/argument'\n" + tail + "\n", false, false, "\n");
        script.setExecutePermission (true);
        return script;
    }

    juce::String recorded (const char* name) const { return folder.getChildFile (name).loadFileAsString(); }

    bool anythingExecuted() const
    {
        // A substitution would resolve against the working directory, so the injected marker is
        // looked for there too.
        return folder.getChildFile ("executed").exists() || folder.getChildFile ("injected").exists()
            || folder.getChildFile ("ticks").exists() || juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists();
    }

    juce::File folder, installer;
    int openers = 0;
};
} // namespace

TEST_F (OpenerFixture, PassesThePathAsOneArgumentAndReportsTheOpenersExitStatus)
{
    struct Case { const char* tail; bool opened; };
    // Exit 0 counts as opened; a nonzero status or death by signal does not.
    const Case cases[] = { { "exit 0", true }, { "exit 3", false }, { "kill -9 $$", false } };

    for (const auto& c : cases)
    {
        // Removing the previous record makes each case prove its own argument was written.
        folder.getChildFile ("argument").deleteFile();
        EXPECT_EQ (openWithProgram (opener (c.tail).getFullPathName(), installer), c.opened) << c.tail;
        EXPECT_EQ (recorded ("argc"), "1") << c.tail;
        EXPECT_EQ (recorded ("argument"), installer.getFullPathName()) << c.tail;
    }

    EXPECT_FALSE (anythingExecuted());
}

TEST_F (OpenerFixture, AMissingOpenerFails)
{
    // A missing absolute path, a bare name that is not found, and an empty path all fail without
    // running anything.
    EXPECT_FALSE (openWithProgram (folder.getChildFile ("no-such-opener").getFullPathName(), installer));
    EXPECT_FALSE (openWithProgram ("fenwa-no-such-opener-program", installer));
    EXPECT_FALSE (openWithProgram ({}, installer));
    EXPECT_FALSE (anythingExecuted());
}

TEST_F (OpenerFixture, AnOpenerStillRunningAfterTheWaitCountsAsOpened)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The opener sleeps past the 200 ms wait; the call still returns true and comes back well
    // before the sleep ends.
    EXPECT_TRUE (openWithProgram (opener ("sleep 3").getFullPathName(), installer, 200));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0);
    EXPECT_FALSE (anythingExecuted());
}
