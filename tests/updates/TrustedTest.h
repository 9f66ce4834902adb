#pragma once

#include "ReleaseServer.h"

#include <gtest/gtest.h>

namespace fenwa::commerce::testing
{
/** For the SetUp of a test that talks to a ReleaseServer: outside the trusted namespace it runs the
    current test again in a copy of this program inside one, records that copy's verdict and returns
    true (the test then does nothing more itself); inside, it returns false. */
inline bool relaunchedInTrustedNamespace()
{
    if (insideTrustedNamespace())
        return false;

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    EXPECT_EQ (runInTrustedNamespace (juce::String (info->test_suite_name()) + "." + info->name()), 0)
        << "the test failed inside the trusted namespace (its output is above)";
    return true;
}
} // namespace fenwa::commerce::testing
