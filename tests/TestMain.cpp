/*
 * Replaces the global allocation operators, in unsanitized builds, with malloc-based ones that
 * count each allocation a thread makes while an AllocationCounter lives on it, then runs every
 * Google Test under a JUCE initialiser. A counter reads the thread's running total when it starts
 * and when asked, so nested counters each report their own span.
 */
#include "tests/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <new>

namespace
{
// A depth rather than a flag lets counters nest: counting stops only when the outermost one on the
// thread is destroyed.
thread_local int countingDepth = 0;
thread_local std::size_t allocationsOnThisThread = 0;
} // namespace

#ifndef FENWA_TEST_SANITIZED
namespace
{
void* allocate (std::size_t size)
{
    if (countingDepth > 0)
        ++allocationsOnThisThread;
    // A zero-size request still asks malloc for one byte, since operator new must return a usable
    // pointer even for size 0.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn the bad_alloc thrown by allocate into nullptr.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
// Every delete form frees with free, matching the malloc in allocate.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

namespace fenwa::test
{
AllocationCounter::AllocationCounter() : startCount (allocationsOnThisThread) { ++countingDepth; }
AllocationCounter::~AllocationCounter() { --countingDepth; }
// Example: a total of 10 at construction and 13 now gives 3.
std::size_t AllocationCounter::count() const { return allocationsOnThisThread - startCount; }
} // namespace fenwa::test

// JUCE's message manager must exist for parameters, timers and threads that the tests create.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
