// libFuzzer target: arbitrary JSON text through the depth-checked parser and the preset record gate.
#include "core/BoundedParse.h"
#include "tests/library/fuzz/FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = fenwa::fuzz::processor();
    static const juce::var library = processor.presets;

    const auto* text = reinterpret_cast<const char*> (data);
    if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return -1;

    fenwa::fuzz::onSmallStack ([&]
    {
        juce::var record;
        fenwa::parseBoundedJson (juce::String::fromUTF8 (text, (int) size), record);
        processor.importPresetData (record, false, (size & 1) != 0);
        if (processor.presets.size() > library.size())
            processor.loadPreset (processor.presets.size() - 1);
    });
    processor.presets = library; // keep the library small from one input to the next
    return 0;
}
