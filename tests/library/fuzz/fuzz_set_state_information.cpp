// libFuzzer target: arbitrary bytes handed to the project state restore.
#include "tests/library/fuzz/FuzzSupport.h"

#include <climits>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > INT_MAX)
        return -1;

    auto& processor = fenwa::fuzz::processor();
    fenwa::fuzz::onSmallStack ([&]
    {
        processor.setStateInformation (data, (int) size);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved); // whatever was restored must save again
    });
    return 0;
}
