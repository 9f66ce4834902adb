#pragma once

#include "updates/Commerce.h"

namespace fenwa::commerce
{
/** Drives the service's schedule by hand in tests that construct it with its timer off. */
struct CommerceTestProbe
{
    static void tick (Commerce& service) { service.timerCallback(); }
    static int ticks (const Commerce& service) { return service.tickCount; }
};

namespace testing
{
/** Waits until the service's worker has finished; false on timeout. */
inline bool waitUntilIdle (const Commerce& service, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (service.busy)
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}
} // namespace testing
} // namespace fenwa::commerce
