#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace fenwa::test
{
// Sets an environment variable (the user's home, the JACK server to talk to) while an instance
// is alive, and puts back what was there before.
class ScopedEnv
{
public:
    ScopedEnv (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name))
        {
            previous = old;
            hadPrevious = true;
        }
        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnv()
    {
        if (hadPrevious)
            setenv (name, previous.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    ScopedEnv (const ScopedEnv&) = delete;
    ScopedEnv& operator= (const ScopedEnv&) = delete;

private:
    const char* name;
    juce::String previous;
    bool hadPrevious = false;
};
} // namespace fenwa::test
