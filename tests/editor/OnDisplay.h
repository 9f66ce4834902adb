#pragma once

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
} // namespace fenwa::test
