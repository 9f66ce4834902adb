#pragma once

#include "tests/editor/EditorFixture.h"
#include "tests/editor/XDisplay.h"

#include <gtest/gtest.h>

namespace fenwa::test
{
// Real windows and keyboard focus exist only on a display. Without one, the running test runs
// again in a copy of this program under xvfb-run and that copy's verdict counts. True when the
// caller has a display and goes on with the test; false when the copy has already judged it.
inline bool runOnDisplay()
{
    if (openDisplayForWindows())
        return true;
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
    {
        ADD_FAILURE() << "needs a display or xvfb-run";
        return false;
    }

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    juce::ChildProcess copy;
    if (! copy.start (juce::StringArray {
            "xvfb-run", "-a", juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
            "--gtest_filter=" + juce::String (info->test_suite_name()) + "." + info->name() }))
    {
        ADD_FAILURE() << "xvfb-run did not start";
        return false;
    }
    const auto output = copy.readAllProcessOutput();
    EXPECT_TRUE (copy.waitForProcessToFinish (60000));
    EXPECT_EQ (copy.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    return false;
}

// Gives a window on the display the keyboard focus, as a click on its title bar would; true once
// focusTaken() holds. The window's focus event comes from the X server a little later and may move
// the focus at any moment until it has arrived, so this waits for it. On a busy machine the request
// can be lost (made before the window was mapped), or the server's focus can arrive while the event
// is handled as stale: then the window asks again, and once the server gives it the focus the peer
// takes it as its event would.
inline bool focusWindow (juce::Component& window, const std::function<bool()>& focusTaken)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;
        peer->grabFocus();
        if (pumpUntil (focusTaken, 2000))
            return true;
        if (peer->isFocused())
        {
            peer->handleFocusGain();
            if (pumpUntil (focusTaken, 500))
                return true;
        }
    }
    return false;
}
} // namespace fenwa::test
