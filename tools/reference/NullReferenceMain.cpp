// fenwa-null-reference: renders the null test's cases with this build's engine and writes the
// excerpts (raw little-endian float32, cases in order) that tests/perf compares against.
//
//   fenwa-null-reference tests/perf/null_reference.f32
//
// Run it only from a build of the engine whose sound is the reference.

#include "tools/reference/NullReference.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (argc != 2)
    {
        std::cerr << "usage: fenwa-null-reference output.f32" << std::endl;
        return 1;
    }
    const auto phrase = fenwa::levels::guitarPhrase();
    juce::MemoryBlock data;
    const auto all = fenwa::reference::cases();
    for (const auto& c : all)
    {
        const auto excerpt = fenwa::reference::render (c, phrase);
        data.append (excerpt.data(), excerpt.size() * sizeof (float));
    }
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! file.replaceWithData (data.getData(), data.getSize()))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        return 1;
    }
    std::cout << all.size() << " cases written" << std::endl;
    return 0;
}
