// fenwa-phrase: writes the synthesised DI guitar phrase (plucked strings, the one the level tool
// plays) as a mono 32-bit float WAV at 48 kHz, optionally cut to its first seconds.
//
//   fenwa-phrase output.wav [--seconds S] [--silence]
//
// --silence writes digital silence of the same length instead.

#include "tools/levels/PresetLevels.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (argc < 2)
    {
        std::cerr << "usage: fenwa-phrase output.wav [--seconds S] [--silence]" << std::endl;
        return 1;
    }
    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    auto phrase = fenwa::levels::guitarPhrase();
    for (int i = 2; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        if (option == "--seconds" && i + 1 < argc)
        {
            const auto seconds = juce::jlimit (0.0, 8.5, juce::String (argv[++i]).getDoubleValue());
            phrase.resize ((size_t) (seconds * fenwa::levels::renderRate));
        }
        else if (option == "--silence")
            std::fill (phrase.begin(), phrase.end(), 0.0f);
        else
        {
            std::cerr << "unknown option: " << option << std::endl;
            return 1;
        }
    }

    juce::AudioBuffer<float> audio (1, (int) phrase.size());
    audio.copyFrom (0, 0, phrase.data(), (int) phrase.size());
    outputFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (outputFile), fenwa::levels::renderRate, 1, 32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        std::cerr << "cannot write " << outputFile.getFullPathName() << std::endl;
        return 1;
    }
    return 0;
}
