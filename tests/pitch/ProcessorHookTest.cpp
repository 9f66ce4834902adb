/*
 * Tests how FenwaProcessor drives its pitchTracker. The tracker thread must start on prepareToPlay
 * and stop on releaseResources or destruction, in any order, and each step must be quick. The
 * tracker must hear the raw input before the chain, and only the channels of the input bus.
 * Switching it on must not change a single output sample. Each test sets pitchTracker.active,
 * pushes audio through processBlock and polls the readouts with waitForReading.
 */
#include "core/PluginProcessor.h"
#include "tests/TestSupport.h"
#include "tests/pitch/PitchSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace fenwa;
using namespace fenwa::pitchtest;

namespace
{
using fenwa::test::TempFolder;

// Renders a mono signal through the processor in host blocks of 1000 samples (two chunks each),
// copied to every input channel.
void render (FenwaProcessor& processor, const std::vector<float>& input, int channels = 2)
{
    // The buffer is sized once and then resized to each block length. A final partial block
    // shrinks it, and the last setSize argument asks JUCE to avoid reallocating.
    juce::AudioBuffer<float> buffer (channels, 1000);
    juce::MidiBuffer midi;
    for (size_t offset = 0; offset < input.size(); offset += 1000)
    {
        const int n = (int) std::min<size_t> (1000, input.size() - offset);
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, input.data() + offset, n);
        processor.processBlock (buffer, midi);
    }
}

// These steps are applied in sequence to one processor: prepareToPlay, releaseResources or
// destruction.
enum class Step { prepare, release, destroy };

// Each test gets a temporary library folder and a processor built on it. The processor's tracker
// is inactive until the test switches it on.
class ProcessorTuner : public ::testing::Test
{
protected:
    TempFolder library;
    std::unique_ptr<FenwaProcessor> processor = std::make_unique<FenwaProcessor> (library.folder);
};
} // namespace

TEST_F (ProcessorTuner, ThreadRunsOnlyWhilePrepared)
{
    // The orders cover destruction before any prepare, a release with nothing prepared, a second
    // prepare, and repeated prepare and release.
    const std::vector<std::vector<Step>> orders = {
        { Step::destroy },
        { Step::release, Step::destroy },
        { Step::prepare, Step::destroy },
        { Step::prepare, Step::release, Step::destroy },
        { Step::prepare, Step::release, Step::prepare, Step::destroy },
        { Step::prepare, Step::prepare, Step::release, Step::release, Step::destroy },
    };

    for (const auto& order : orders)
    {
        // A fresh processor for each order shares the fixture's library folder.
        auto p = std::make_unique<FenwaProcessor> (library.folder);
        EXPECT_FALSE (p->pitchTracker.isThreadRunning()); // constructed, not started
        p->pitchTracker.active = true;
        std::string trace;

        for (const auto step : order)
        {
            const auto start = Clock::now();
            switch (step)
            {
                case Step::prepare: trace += "prepare; "; p->prepareToPlay (48000.0, 512); break;
                case Step::release: trace += "release; "; p->releaseResources(); break;
                case Step::destroy: trace += "destroy; "; p.reset(); break;
            }
            // Every step, including destruction while a note is being analysed, must return within
            // 1500 ms.
            EXPECT_LT (millisecondsSince (start), 1500.0) << trace;
            if (step == Step::destroy)
                break;

            // The thread runs only after a prepare, and a release stops it.
            EXPECT_EQ (p->pitchTracker.isThreadRunning(), step == Step::prepare) << trace;
            if (step == Step::prepare)
            {
                // Busy tracker: a note is being analysed when the next step comes.
                render (*p, sine (110.0, 48000.0, 6000));
                EXPECT_NEAR (waitForReading (p->pitchTracker), 110.0, 0.02) << trace;
            }
            else
            {
                // A release leaves both readouts at zero.
                EXPECT_EQ (p->pitchTracker.frequency.load(), 0.0f) << trace;
                EXPECT_EQ (p->pitchTracker.confidence.load(), 0.0f) << trace;
            }
        }
    }
}

TEST_F (ProcessorTuner, RenderFeedsTheUnprocessedInput)
{
    // Heavy drive and a low cut would move or bury a low E if the tracker listened after the chain.
    processor->setValue (indexOf ("amp.gain"), 10.0f);
    processor->setValue (indexOf ("input.lowcut"), 300.0f);
    processor->pitchTracker.active = true;

    for (const double rate : { 44100.0, 96000.0 })
    {
        // Each rate gets its own prepare. The note lasts 0.12 s, which is 5292 samples at 44100
        // and 11520 at 96000.
        processor->prepareToPlay (rate, 1000);
        render (*processor, sine (82.41, rate, (int) (0.12 * rate)));
        EXPECT_NEAR (waitForReading (processor->pitchTracker), 82.41, 0.02) << rate;
    }
}

TEST_F (ProcessorTuner, MonoInputFeedsTheTracker)
{
    juce::AudioProcessor::BusesLayout monoIn;
    monoIn.inputBuses.add (juce::AudioChannelSet::mono());
    monoIn.outputBuses.add (juce::AudioChannelSet::stereo());
    // The test cannot go on unless the processor accepts a mono input with a stereo output.
    ASSERT_TRUE (processor->setBusesLayout (monoIn));

    processor->pitchTracker.active = true;
    processor->prepareToPlay (48000.0, 1000);

    // The buffer's second channel is output-only here; had the tracker averaged it in, the
    // inverted copy would cancel the note.
    const auto note = sine (196.0, 48000.0, 6000);
    juce::AudioBuffer<float> buffer (2, 1000);
    juce::MidiBuffer midi;
    for (size_t offset = 0; offset < note.size(); offset += 1000)
    {
        buffer.copyFrom (0, 0, note.data() + offset, 1000);
        // Channel 1 carries the note scaled by -1.
        buffer.copyFrom (1, 0, note.data() + offset, 1000, -1.0f);
        processor->processBlock (buffer, midi);
    }
    EXPECT_NEAR (waitForReading (processor->pitchTracker), 196.0, 0.02);
}

TEST_F (ProcessorTuner, ListeningDoesNotChangeTheOutput)
{
    TempFolder otherLibrary;
    // A second processor with its own library folder has its tracker switched on, while the
    // fixture's processor keeps its tracker off.
    FenwaProcessor listening (otherLibrary.folder);
    listening.pitchTracker.active = true;
    processor->prepareToPlay (48000.0, 1000);
    listening.prepareToPlay (48000.0, 1000);

    // Half a second of a plucked D, 24 host blocks.
    const auto input = pluck (146.83, 48000.0, 24000);
    juce::AudioBuffer<float> a (2, 1000), b (2, 1000);
    juce::MidiBuffer midi;
    for (size_t offset = 0; offset < input.size(); offset += 1000)
    {
        for (auto* buffer : { &a, &b })
            for (int ch = 0; ch < 2; ++ch)
                buffer->copyFrom (ch, 0, input.data() + offset, 1000);
        processor->processBlock (a, midi);
        listening.processBlock (b, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "sample " << offset + (size_t) i;
    }
    EXPECT_NEAR (waitForReading (listening.pitchTracker), 146.83, 0.1);
}
