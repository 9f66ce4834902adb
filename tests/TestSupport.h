#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Sanitizer runtimes bring their own operator new, so sanitized test builds count nothing.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    #define FENWA_TEST_SANITIZED 1
#elif defined(__has_feature)
    #if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
        #define FENWA_TEST_SANITIZED 1
    #endif
#endif

namespace fenwa::test
{
// Counts heap allocations made by the current thread while an instance is alive,
// so a test can show that audio-thread code allocates nothing.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    std::size_t count() const;

private:
    std::size_t startCount;
};

// A fresh folder under the temporary directory for the duration of a test (a library folder, for
// instance), removed with everything in it, also what a test made read-only.
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("fenwa-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TempFolder()
    {
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

    const juce::File folder;
};
} // namespace fenwa::test
