// fenwa-render: renders an audio file through the plug-in exactly as a host would
// (prepareToPlay, then processBlock in host-sized blocks) and writes a 32-bit float WAV.
//
//   fenwa-render input.wav output.wav [--block N] [--rate HZ] [--set id=value ...] [--tail SECONDS]
//
// The input is resampled by nobody: --rate only tells the processor the rate (default: the
// input file's). A mono input feeds both channels.

#include "core/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
// Writes the message to standard error and returns 1, so main can end with return fail (...) in
// one step.
int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (args.size() < 2)
        return fail ("usage: fenwa-render input.wav output.wav [--block N] [--rate HZ] [--set id=value ...] [--tail SECONDS]");

    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    int blockSize = 512;
    double rate = 0.0, tailSeconds = 0.0;
    std::vector<std::pair<int, float>> overrides;

    // Each option takes the next argument as its value; an option given last with no value, or any
    // unrecognised word, ends the run as an unknown option. --block is held to 1..65536 (--block 0
    // gives 1) and --tail to 0..60 seconds.
    for (int i = 2; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--block" && hasValue)
            blockSize = juce::jlimit (1, 1 << 16, args[++i].getIntValue());
        else if (a == "--rate" && hasValue)
            rate = args[++i].getDoubleValue();
        else if (a == "--tail" && hasValue)
            tailSeconds = juce::jlimit (0.0, 60.0, args[++i].getDoubleValue());
        else if (a == "--set" && hasValue)
        {
            const auto setting = args[++i];
            // The text before the first "=" names the parameter, and indexOf gives a negative
            // index for an unknown name; with no "=" at all the whole text is the name and the
            // value reads as 0.
            const int index = fenwa::indexOf (setting.upToFirstOccurrenceOf ("=", false, false));
            if (index < 0)
                return fail ("unknown parameter: " + setting);
            overrides.emplace_back (index, setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        }
        else
            return fail ("unknown option: " + a);
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inputFile));
    if (reader == nullptr)
        return fail ("cannot read " + inputFile.getFullPathName());
    // A --rate of zero, negative or not given falls back to the file's own rate.
    if (rate <= 0.0)
        rate = reader->sampleRate;

    const auto inputLength = (int) reader->lengthInSamples;
    // The tail is silence appended after the input: a 48000-sample file with --tail 2 at 48000 Hz
    // gives 144000 samples, the last 96000 of them zeros from clear().
    const int total = inputLength + (int) (tailSeconds * rate);
    juce::AudioBuffer<float> audio (2, total);
    audio.clear();
    reader->read (&audio, 0, inputLength, 0, true, true);
    if (reader->numChannels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, inputLength);

    // The processor gets a throwaway library folder so rendering never touches the user's.
    juce::TemporaryFile libraryFolder;
    // Overrides are applied before prepareToPlay, so the processor starts from them on its first
    // block.
    FenwaProcessor processor (libraryFolder.getFile());
    for (const auto& [index, value] : overrides)
        processor.setValue (index, value);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // The buffer is processed in place, block by block; the last block is shorter, e.g. total 1000
    // with --block 512 gives 512 then 488, and setSize keeps the allocated storage, so shrinking
    // never reallocates.
    for (int offset = 0; offset < total; offset += blockSize)
    {
        const int n = std::min (blockSize, total - offset);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, audio, ch, offset, n);
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, offset, block, ch, 0, n);
    }
    processor.releaseResources();
    libraryFolder.getFile().deleteRecursively();

    // Deleted first because a juce::FileOutputStream on an existing file writes after its old
    // contents.
    outputFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (outputFile), rate, 2, 32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, total))
        return fail ("cannot write " + outputFile.getFullPathName());
    // Latency is only reported; the written audio is not shifted to make up for it.
    std::cout << "rendered " << total << " samples at " << rate << " Hz, latency "
              << processor.getLatencySamples() << " samples" << std::endl;
    return 0;
}
