// fenwa-preset-levels: plays the synthesised DI phrase through every preset of a catalogue and
// reports how loud each one comes out, so the factory presets can be balanced against each other.
//
//   fenwa-preset-levels catalogue.json [--target LUFS] [--write levels.json]
//
// With --write it stores, per preset id, the "output.level" that brings the preset to the target
// loudness, by default the catalogue's median (the generator of the factory presets reads that file).

#include "tools/levels/PresetLevels.h"

#include <iostream>
#include <optional>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}

// Output levels live on the registry's 0.1 dB grid.
double onStep (double decibels)
{
    return std::round (decibels * 10.0) / 10.0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (argc < 2)
        return fail ("usage: fenwa-preset-levels catalogue.json [--target LUFS] [--write levels.json]");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto catalogue = juce::JSON::parse (cwd.getChildFile (juce::String::fromUTF8 (argv[1])));
    const auto* presets = catalogue["presets"].getArray();
    if (presets == nullptr)
        return fail ("no presets in " + juce::String::fromUTF8 (argv[1]));
    juce::File levelsFile;
    std::optional<double> requestedTarget;
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const auto option = juce::String (argv[i]);
        const auto value = juce::String::fromUTF8 (argv[i + 1]);
        if (option == "--write")
            levelsFile = cwd.getChildFile (value);
        else if (option == "--target")
            requestedTarget = value.getDoubleValue();
        else
            return fail ("unknown option: " + option);
    }

    const auto phrase = fenwa::levels::guitarPhrase();
    std::vector<fenwa::levels::Measurement> measurements;
    std::vector<double> loudness;
    for (const auto& record : *presets)
    {
        measurements.push_back (fenwa::levels::measure (phrase, fenwa::levels::presetValues (record)));
        loudness.push_back (measurements.back().loudness);
    }
    const double median = fenwa::levels::median (loudness);
    const double target = requestedTarget.value_or (median);

    juce::StringArray levels;
    double lowest = 1.0e9, highest = -1.0e9;
    for (int i = 0; i < presets->size(); ++i)
    {
        const auto& record = presets->getReference (i);
        const auto& m = measurements[(size_t) i];
        const double current = (double) record["parameters"]["output.level"];
        const double balanced = juce::jlimit (-60.0, 12.0, onStep (current + target - m.loudness));
        levels.add ("  " + juce::JSON::toString (record["id"]) + ": " + juce::String (balanced, 1));
        lowest = std::min (lowest, m.loudness - median);
        highest = std::max (highest, m.loudness - median);
        std::cout << record["id"].toString() << "  " << juce::String (m.loudness, 2) << " LUFS  "
                  << juce::String (m.loudness - median, 2) << " dB  peak " << juce::String (m.peak, 4)
                  << "  output.level " << juce::String (current, 1) << " -> " << juce::String (balanced, 1)
                  << "  " << record["name"].toString() << std::endl;
    }
    std::cout << "median " << juce::String (median, 2) << " LUFS, spread " << juce::String (lowest, 2)
              << " .. +" << juce::String (highest, 2) << " dB" << std::endl;

    if (levelsFile != juce::File())
    {
        if (! levelsFile.replaceWithText ("{\n" + levels.joinIntoString (",\n") + "\n}\n"))
            return fail ("cannot write " + levelsFile.getFullPathName());
    }
    return 0;
}
