/*
 * Tests the processor as a host would drive it. A fixture builds a fresh processor over a
 * temporary library folder, and renderBlocks pushes a signal through processBlock or
 * processBlockBypassed in host-sized blocks, collecting each output channel. Most tests call
 * prepareToPlay before rendering, because sample rate, latency and crossfade length are all fixed
 * there; one test checks what comes out without it. Expected values are derived from the sample
 * rate, for example 24000 samples per beat at 120 BPM and 48 kHz. clickStarts turns metronome
 * output into onset positions so that click timing can be compared as a short list.
 */
#include "core/PluginProcessor.h"
#include "tests/TestSupport.h"
#include "tests/engine2/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

using namespace fenwa;

namespace
{
using fenwa::test::noise;
using fenwa::test::TempFolder;

// A play head that reports only a tempo. A test can change bpm between renders to feed a normal,
// an excessive or an unusable host tempo.
struct FixedTempoHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    // Only the BPM is set in the returned position; every other field is left unset.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

// Counts host notifications, so a test can check that setValue wraps its notification in exactly
// one begin/end gesture, or sends nothing at all.
struct GestureCounter : juce::AudioProcessorListener
{
    int changes = 0, begins = 0, ends = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};

// Renders `total` samples of `input` (copied to every input channel) in blocks of `blockSize`.
std::vector<std::vector<float>> renderBlocks (FenwaProcessor& p, const std::vector<float>& input, int blockSize,
                                              int channels = 2, bool bypassed = false)
{
    // Each output channel is as long as the whole input, and one buffer is reused for every block.
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> (input.size()));
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (size_t offset = 0; offset < input.size(); offset += (size_t) blockSize)
    {
        // The last block may be shorter than the others; for example, 6000 samples in blocks of
        // 4096 give 4096 and then 1904.
        const int n = (int) std::min ((size_t) blockSize, input.size() - offset);
        // The final true lets the buffer shrink to n samples without reallocating, so the
        // processor sees a block of exactly n.
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, input.data() + offset, n);
        if (bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, out[(size_t) ch].begin() + (long) offset);
    }
    return out;
}

// Returns the first index of each click, where a click is a run of non-zero samples that is more
// than 2000 samples away from the previous non-zero sample.
std::vector<int> clickStarts (const std::vector<float>& signal)
{
    std::vector<int> starts;
    // Starting far in the past means the first non-zero sample always opens a click.
    int lastNonZero = -100000;
    for (int i = 0; i < (int) signal.size(); ++i)
        if (signal[(size_t) i] != 0.0f)
        {
            // Gaps of up to 2000 samples stay inside one click; for example, a first non-zero
            // sample at index 1 gives a start of 0.
            if (i - lastNonZero > 2000)
                starts.push_back (i - 1); // a click's first sample is silent (its window starts at 0)
            lastNonZero = i;
        }
    return starts;
}

// library is declared first, so its folder exists before the processor is built from it and is
// removed only after the processor is destroyed.
class Processor : public ::testing::Test
{
protected:
    TempFolder library;
    std::unique_ptr<FenwaProcessor> processor = std::make_unique<FenwaProcessor> (library.folder);
};
} // namespace

// State before any prepareToPlay or preset load: no preset (index -1, named Init), 77 host
// parameters, the bypass parameter is the one with ID global.bypass, and every internal value
// equals its default.
TEST_F (Processor, FreshProcessorAnswers)
{
    auto& p = *processor;
    EXPECT_EQ (p.getName(), "Ostrel Fenwa");
    EXPECT_EQ (p.getTailLengthSeconds(), 30.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.presetName, "Init");
    EXPECT_EQ (p.presetIndex.load(), -1);
    EXPECT_FLOAT_EQ (p.value (13), 4.8f);
    EXPECT_FLOAT_EQ (p.value (83), 1.0f);
    EXPECT_EQ (p.tunerReferenceHz.load(), 440);
    // Index 83 is read above, yet the host sees only 77 parameters, so not every internal index is
    // a host parameter.
    EXPECT_EQ (p.getParameters().size(), 77);
    ASSERT_NE (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getBypassParameter(), p.parameterState.getParameter ("global.bypass"));
    const auto values = p.values();
    const auto expected = defaults();
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_NEAR (values[(size_t) i], expected[(size_t) i], 1e-4f * std::max (1.0f, std::abs (expected[(size_t) i]))) << i;
}

TEST_F (Processor, SetValueSnapsAndNotifiesHostParametersInOneGesture)
{
    auto& p = *processor;
    GestureCounter host;
    p.addListener (&host);

    // A value above the range is snapped, so 12 is stored as 10, and the host sees one begin, one
    // end and at least one change.
    p.setValue (13, 12.0f);
    EXPECT_FLOAT_EQ (p.value (13), 10.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_GE (host.changes, 1);

    host = {};
    // These indices notify the host of nothing; the sum checked below is zero. Writing 82 also
    // moves 83 to the same value, and 22 rounds 1.7 to 2 and sets ampVariant to match.
    p.setValue (82, 2.0f);
    EXPECT_FLOAT_EQ (p.value (82), 2.0f);
    EXPECT_FLOAT_EQ (p.value (83), 2.0f);
    p.setValue (22, 1.7f);
    EXPECT_FLOAT_EQ (p.value (22), 2.0f);
    EXPECT_EQ (p.ampVariant.load(), 2);
    p.setValue (24, 3.0f);
    EXPECT_FLOAT_EQ (p.value (24), 3.0f);
    EXPECT_EQ (host.changes + host.begins + host.ends, 0);

    // NaN and both infinities are rejected, so the values set above survive.
    for (const float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        p.setValue (13, bad);
        p.setValue (24, bad);
    }
    EXPECT_FLOAT_EQ (p.value (13), 10.0f);
    EXPECT_FLOAT_EQ (p.value (24), 3.0f);
    p.removeListener (&host);
}

// A host can write NaN into any host parameter (setValue, then the change message). Where the
// parameter object keeps the NaN (switches and continuous values; a choice rounds it to its first
// entry), the engine plays on with the last finite value, so the sound does not change. Either
// way the output stays finite and sounding, and a saved state holds finite values and restores.
TEST_F (Processor, NonFiniteHostValuesReachNeitherTheEngineNorTheSavedState)
{
    auto& p = *processor;
    // 2048 samples make exactly four blocks of 512.
    const auto input = noise (2048, 5, 0.3f);
    p.prepareToPlay (48000, 512);
    // The reference is rendered with every parameter at its default; each pass below must
    // reproduce it bit for bit.
    const auto reference = renderBlocks (p, input, 512);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto& parameters = p.getParameters();
    ASSERT_EQ (parameters.size(), 77);
    for (auto* parameter : parameters)
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
        const int index = indexOf (id);
        const float normalised = parameter->getValue();
        const float before = p.value (index);

        // Re-preparing puts the engine back in the state the reference started from, which is what
        // makes the exact comparison possible.
        p.prepareToPlay (48000, 512);
        std::vector<std::vector<float>> out (2, std::vector<float> (input.size()));
        juce::MemoryBlock saved;
        float atSave = 0.0f;
        for (int block = 0; block < 4; ++block)
        {
            if (block == 1)
            {
                // A host can write NaN by both routes: the parameter's own setValue and the change
                // message to listeners.
                parameter->setValue (nan);
                parameter->sendValueChangedMessageToListeners (nan);
                // The state is read and saved during blocks 1 and 2, while the parameter holds
                // NaN.
                atSave = p.value (index);
                p.getStateInformation (saved);
            }
            if (block == 3)
            {
                // Before block 3 the parameter gets its original normalised value back.
                parameter->setValue (normalised);
                parameter->sendValueChangedMessageToListeners (normalised);
            }
            const std::vector<float> chunk (input.begin() + block * 512, input.begin() + (block + 1) * 512);
            const auto rendered = renderBlocks (p, chunk, 512);
            for (size_t ch = 0; ch < 2; ++ch)
                std::copy (rendered[ch].begin(), rendered[ch].end(), out[ch].begin() + block * 512);
        }

        // The engine plays on with the last finite value: a choice (which rounds NaN to its first
        // entry itself) as much as a switch or a knob (which hold the NaN).
        ASSERT_TRUE (std::isfinite (atSave)) << id;
        EXPECT_EQ (atSave, before) << id;
        // Matching the reference proves the NaN never changed what the engine played.
        EXPECT_EQ (out, reference) << id;
        double energy = 0.0;
        // Energy in the last block shows the output was not silenced.
        for (size_t i = input.size() - 512; i < input.size(); ++i)
            energy += (double) out[0][i] * out[0][i];
        EXPECT_GT (energy, 0.0) << id;

        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        // Every saved parameter value must parse as a finite number.
        for (auto* param : xml->getChildByName ("FenwaParameters")->getChildIterator())
            EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value"))) << id << ": " << param->getStringAttribute ("value");

        // Loading the mid-NaN state must report no error and must restore the finite value that
        // was in use.
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (p.lastError, "") << id;
        EXPECT_EQ (p.value (index), atSave) << id;
        // This puts the parameter back at its starting value, so the next parameter's pass begins
        // from defaults.
        parameter->setValueNotifyingHost (normalised);
    }
}

// Latency is engineA.maxLatency plus its lookahead, and the crossfade lasts 50 ms: 48000 × 0.05 =
// 2400 samples, and 22050 × 0.05 = 1102.5, truncated to 1102.
TEST_F (Processor, PrepareReportsLatencyAndCrossfadeLength)
{
    auto& p = *processor;
    p.prepareToPlay (48000, 256);
    EXPECT_TRUE (p.sampleRateSupported);
    EXPECT_EQ (p.getLatencySamples(), p.engineA.maxLatency + p.engineA.lookahead);
    EXPECT_EQ (p.fadeLength, 2400);

    // 22050 Hz is reported as unsupported but still gets a crossfade length.
    p.prepareToPlay (22050, 256);
    EXPECT_FALSE (p.sampleRateSupported);
    EXPECT_EQ (p.fadeLength, 1102);

    // A rate of 0 is stored as 1.0, and the fade becomes one sample instead of the 0.05 that the
    // 50 ms rule would give.
    p.prepareToPlay (0, 256);
    EXPECT_EQ (p.sampleRate, 1.0);
    EXPECT_EQ (p.fadeLength, 1);
}

// Unprepared, both process paths output zeros at every block size and leave the meters at 0.
TEST_F (Processor, ProcessingBeforePreparingPassesSilence)
{
    auto& p = *processor;
    for (const bool bypassed : { false, true })
        for (const int block : { 1, 512, 4096 })
        {
            const auto out = renderBlocks (p, noise (6000, 8, 0.5f), block, 2, bypassed);
            for (const auto& channel : out)
                EXPECT_EQ (channel, std::vector<float> (6000, 0.0f)) << "block " << block << ", bypassed " << bypassed;
            EXPECT_EQ (p.inputPeakL.load(), 0.0f);
            EXPECT_EQ (p.outputPeakR.load(), 0.0f);
        }
}

// A non-finite rate is handled like a rate of 0. The processor stores 1.0 while engineA stays at
// 44100, and the output is the input delayed by the reported latency.
TEST_F (Processor, ANonFiniteSampleRateIsAnUnsupportedOne)
{
    auto& p = *processor;
    for (const double rate : { std::nan (""), (double) INFINITY, -(double) INFINITY })
    {
        p.prepareToPlay (rate, 512);
        EXPECT_FALSE (p.sampleRateSupported) << rate;
        EXPECT_EQ (p.sampleRate, 1.0) << rate;
        EXPECT_EQ (p.fadeLength, 1) << rate;
        EXPECT_EQ (p.engineA.sampleRate, 44100.0) << rate;
        const int latency = p.getLatencySamples();
        EXPECT_EQ (latency, p.engineA.maxLatency + p.engineA.lookahead) << rate;

        // Forced bypass: the input, late by the reported latency.
        const auto input = noise (3000, 9, 0.5f);
        const auto out = renderBlocks (p, input, 256);
        for (int i = 0; i < (int) input.size(); ++i)
            ASSERT_EQ (out[0][(size_t) i], i >= latency ? input[(size_t) (i - latency)] : 0.0f) << rate << ", sample " << i;
    }
}

TEST_F (Processor, AcceptsExactlyThreeBusLayouts)
{
    using Set = juce::AudioChannelSet;
    // Builds a layout with one input bus and one output bus.
    const auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (processor->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (processor->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_TRUE (processor->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
}

TEST_F (Processor, BypassedImpulseComesOutAtTheReportedLatency)
{
    auto& p = *processor;
    p.prepareToPlay (48000, 512);
    // The bypass parameter is set between two prepares, so the render below runs with it on.
    p.setValue (param::globalBypass, 1.0f);
    p.prepareToPlay (48000, 512);
    std::vector<float> input (4000, 0.0f);
    input[100] = 1.0f;
    for (const bool hostBypass : { false, true })
    {
        // Each pass re-prepares, so both passes start from the same prepared state.
        p.prepareToPlay (48000, 512);
        // Blocks of 333 samples do not divide 4000, so the impulse and its delayed copy land
        // inside blocks at uneven offsets.
        const auto out = renderBlocks (p, input, 333, 2, hostBypass);
        const int latency = p.getLatencySamples();
        for (int i = 0; i < (int) input.size(); ++i)
            ASSERT_EQ (out[0][(size_t) i], i == 100 + latency ? 1.0f : 0.0f) << i;
    }
}

TEST_F (Processor, OutputIsBitIdenticalForAnyHostBlockSize)
{
    auto& p = *processor;
    const auto input = noise (20000, 11, 0.5f);

    // Preparing for 4096 lets every tested block size fit, and re-preparing resets state before
    // each render.
    p.prepareToPlay (48000, 4096);
    const auto reference = renderBlocks (p, input, 512);
    for (const int block : { 1, 37, 480, 1000, 4096 })
    {
        p.prepareToPlay (48000, 4096);
        // Sizes of 1 and 37 split the 512-sample reference blocks at odd points; every sample must
        // still match exactly.
        const auto out = renderBlocks (p, input, block);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (out[0][i], reference[0][i]) << "block " << block << " sample " << i;
    }
}

// Every stage on, the chorus, tremolo, motion and shimmer oscillators audible, and a preset load
// (a crossfade to the other engine) at a sample that no block size shares: however the host slices
// the audio, every output sample is the same.
TEST_F (Processor, EveryStageAndAPresetLoadSoundTheSameForAnyHostBlockSize)
{
    auto& p = *processor;
    constexpr int total = 48000, loadAt = 30001;
    const auto input = noise (total, 3, 0.4f);

    // Blocks of `blockSize` (0: random sizes), cut at the preset load.
    const auto render = [&] (int blockSize) {
        // A fixed seed makes the random block sizes the same in every run of render.
        std::mt19937 sizes (17);
        std::uniform_int_distribution<int> randomSize (1, 3000);
        // Every render starts from the same preset, overrides and prepare, so any difference can
        // only come from block slicing.
        EXPECT_TRUE (p.loadPreset (78)); // every stage on, with shimmer and motion
        p.setValue (param::modTremDepth, 60.0f);
        p.setValue (param::modTremRate, 5.3f);
        p.setValue (param::chorusDepth, 80.0f);
        p.setValue (param::engineOversampling, 2.0f);
        p.prepareToPlay (48000, 4096);

        std::vector<std::vector<float>> out (2, std::vector<float> (total));
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        for (int offset = 0; offset < total;)
        {
            // The second preset starts a crossfade at sample 30001, which no tested block size
            // except 1 divides.
            if (offset == loadAt)
            {
                EXPECT_TRUE (p.loadPreset (72)); // every stage on, with tremolo and motion
            }
            // Blocks are cut at loadAt; with 4096, for example, seven full blocks reach 28672 and
            // the next is 1329 samples long.
            const int end = offset < loadAt ? loadAt : total;
            const int n = std::min (blockSize > 0 ? blockSize : randomSize (sizes), end - offset);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + offset, n);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, out[(size_t) ch].begin() + offset);
            offset += n;
        }
        return out;
    };

    // The reference uses one-sample blocks.
    const auto reference = render (1);
    double energy = 0.0;
    for (const float y : reference[0])
        energy += (double) y * y;
    // An RMS above 1e-3 keeps the comparison from passing between two silent outputs.
    ASSERT_GT (std::sqrt (energy / total), 1.0e-3);

    for (const int block : { 7, 128, 512, 4096, 0 })
    {
        const auto out = render (block);
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < (size_t) total; ++i)
                ASSERT_EQ (out[ch][i], reference[ch][i]) << "block " << block << " channel " << ch << " sample " << i;
    }
}

TEST_F (Processor, RenderAllocatesNothingAcrossBlockSizesAndCrossfades)
{
    auto& p = *processor;
    p.prepareToPlay (48000, 4096);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    // The MIDI buffer's storage is reserved up front so that it does not allocate while the
    // counter is active.
    midi.ensureSize (64);
    buffer.clear();
    p.metronomeOn = true;

    // The counter observes every allocation in its scope: several block sizes, a crossfade started
    // at k == 2, the metronome, and the bypassed path.
    test::AllocationCounter counter;
    for (const int block : { 1, 2, 64, 511, 512, 513, 1000, 4096 })
    {
        buffer.setSize (2, block, false, false, true);
        for (int k = 0; k < 8; ++k)
        {
            if (k == 2)
                p.paramGeneration += 2; // a preset load's pair of increments
            p.processBlock (buffer, midi);
        }
        p.processBlockBypassed (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0u);
}

// At 48 kHz the fade lasts 2400 samples, so with 1000-sample blocks it ends during the third
// block. A change that arrives during a fade is only picked up after the fade finishes.
TEST_F (Processor, NewGenerationCrossfadesOverFiftyMilliseconds)
{
    auto& p = *processor;
    p.prepareToPlay (48000, 512);
    juce::AudioBuffer<float> buffer (2, 1000);
    juce::MidiBuffer midi;
    buffer.clear();

    p.processBlock (buffer, midi);
    EXPECT_FALSE (p.fading);

    // An odd counter (a write in progress) is not accepted.
    p.paramGeneration += 1;
    p.processBlock (buffer, midi);
    EXPECT_FALSE (p.fading);

    p.paramGeneration += 1;
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.fading);
    // fadePosition counts samples into the fade, and activeEngine keeps its value until the fade
    // ends.
    EXPECT_EQ (p.fadePosition, 1000);
    EXPECT_EQ (p.activeEngine, 0);

    // A change during the crossfade waits until it has ended.
    p.paramGeneration += 2;
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.fading);
    p.processBlock (buffer, midi); // 3000 >= 2400: ends, roles swap
    EXPECT_FALSE (p.fading);
    EXPECT_EQ (p.activeEngine, 1);
    // The change made mid-fade is taken up now, as a fresh fade.
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.fading);
    EXPECT_EQ (p.fadePosition, 1000);
}

TEST_F (Processor, MetronomeClicksOnTheBeatWithAnAccentedFirstBeat)
{
    auto& p = *processor;
    p.prepareToPlay (48000, 512);
    // At 120 BPM and 48 kHz a beat is 60 / 120 × 48000 = 24000 samples.
    p.setValue (param::tempoSource, 1.0f); // internal: the parameter's 120 BPM
    p.metronomeOn = true;
    const auto out = renderBlocks (p, std::vector<float> (100000, 0.0f), 512);
    // Clicks at 0 and 96000 are four beats apart, the first beats of two bars.
    EXPECT_EQ (clickStarts (out[0]), (std::vector<int> { 0, 24000, 48000, 72000, 96000 }));

    const auto zeroCrossings = [&] (int start) {
        int crossings = 0;
        for (int i = start + 1; i < start + 1200; ++i)
            crossings += (out[0][(size_t) i - 1] < 0.0f) != (out[0][(size_t) i] < 0.0f);
        return crossings;
    };
    // 1200 samples is 25 ms; 1760 Hz × 0.025 s = 44 cycles, which is 88 zero crossings. At 1320 Hz
    // it is 33 cycles, or 66 crossings.
    EXPECT_NEAR (zeroCrossings (0), 88, 3);     // 1760 Hz over 25 ms
    EXPECT_NEAR (zeroCrossings (24000), 66, 3); // 1320 Hz
    EXPECT_NEAR (zeroCrossings (96000), 88, 3);
    for (int i = 0; i < 24000; ++i)
    {
        // The click peak stays under 0.045, and the click ends after 1200 samples with exact
        // silence until the next beat.
        ASSERT_LT (std::abs (out[0][(size_t) i]), 0.045f);
        if (i >= 1200)
        {
            ASSERT_EQ (out[0][(size_t) i], 0.0f) << i;
        }
    }
}

TEST_F (Processor, HostTempoIsClampedAndIgnoredWhenInternal)
{
    auto& p = *processor;
    FixedTempoHead head;
    head.bpm = 400.0;
    p.setPlayHead (&head);
    p.prepareToPlay (48000, 512);
    p.metronomeOn = true;
    auto out = renderBlocks (p, std::vector<float> (20000, 0.0f), 512);
    // A 400 BPM host tempo is limited to 300: 48000 × 60 / 300 = 9600 samples per beat.
    EXPECT_EQ (clickStarts (out[0]), (std::vector<int> { 0, 9600, 19200 }));

    for (const double bad : { 0.0, -10.0, std::nan ("") })
    {
        // Re-preparing restarts the beat at sample 0 for each case.
        head.bpm = bad; // no usable host tempo: the parameter's 120 BPM
        p.prepareToPlay (48000, 512);
        out = renderBlocks (p, std::vector<float> (30000, 0.0f), 512);
        EXPECT_EQ (clickStarts (out[0]), (std::vector<int> { 0, 24000 })) << bad;
    }

    head.bpm = 400.0;
    // With the internal source, even a valid host tempo is ignored and the parameter's 120 BPM is
    // used.
    p.setValue (param::tempoSource, 1.0f);
    p.prepareToPlay (48000, 512);
    out = renderBlocks (p, std::vector<float> (30000, 0.0f), 512);
    EXPECT_EQ (clickStarts (out[0]), (std::vector<int> { 0, 24000 }));
    p.setPlayHead (nullptr);
}

TEST_F (Processor, HostBypassAndUnsupportedRatesSilenceTheMetronome)
{
    auto& p = *processor;
    p.metronomeOn = true;
    p.prepareToPlay (48000, 512);
    // Host bypass, and then an unsupported rate, each produce no clicks even though the metronome
    // is on.
    auto out = renderBlocks (p, std::vector<float> (5000, 0.0f), 512, 2, true);
    EXPECT_TRUE (clickStarts (out[0]).empty());
    p.prepareToPlay (22050, 512);
    out = renderBlocks (p, std::vector<float> (5000, 0.0f), 512);
    EXPECT_TRUE (clickStarts (out[0]).empty());
}

TEST_F (Processor, TunerMuteRampsTheOutputInFiveMilliseconds)
{
    auto& p = *processor;
    p.setValue (param::globalBypass, 1.0f); // the engine passes the input through unchanged
    p.prepareToPlay (48000, 512);
    const std::vector<float> ones (4000, 0.5f);
    // The first render fills the delay line, so the output is already a steady 0.5 when mute
    // begins.
    renderBlocks (p, ones, 512); // fill the latency
    p.tunerMute = true;
    auto out = renderBlocks (p, ones, 512);
    // The mute ramp lasts 240 samples (5 ms at 48 kHz), and sample i has gain 1 - (i + 1) / 240,
    // which reaches 0 at index 239.
    EXPECT_NEAR (out[0][0], 0.5f * (1.0f - 1.0f / 240.0f), 1e-4f);
    EXPECT_GT (out[0][238], 0.0f);
    EXPECT_LT (out[0][239], 1e-5f);
    EXPECT_EQ (out[0][240], 0.0f);
    EXPECT_EQ (out[1][3999], 0.0f);
    p.tunerMute = false;
    out = renderBlocks (p, ones, 512);
    // Unmuting ramps back up with gain (i + 1) / 240; at index 119 that is 0.5 × 120 / 240 = 0.25.
    EXPECT_NEAR (out[0][119], 0.25f, 1e-3f);
    EXPECT_NEAR (out[0][239], 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ (out[0][240], 0.5f);
}

TEST_F (Processor, MonoInputFeedsBothSidesAndMonoOutputIsTheMean)
{
    auto& p = *processor;
    p.setValue (param::globalBypass, 1.0f);
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::stereo() } }));
    p.prepareToPlay (48000, 512);
    std::vector<float> input (2000, 0.25f);
    // The buffer has two channels, but only the first belongs to the mono input bus.
    auto out = renderBlocks (p, input, 512, 2);
    EXPECT_FLOAT_EQ (out[1][1999], 0.25f); // right carries the mono input
    EXPECT_FLOAT_EQ (p.inputPeakR.load(), 0.25f);

    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    p.prepareToPlay (48000, 512);
    // With a mono output the buffer has one channel, and both output meters show the single folded
    // value.
    out = renderBlocks (p, input, 512, 1);
    EXPECT_FLOAT_EQ (out[0][1999], 0.25f);
    EXPECT_FLOAT_EQ (p.outputPeakL.load(), 0.25f);
    EXPECT_FLOAT_EQ (p.outputPeakR.load(), 0.25f);
}

TEST_F (Processor, MonoFoldOfTheLargestInputStaysFinite)
{
    auto& p = *processor;
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    std::vector<float> input (3000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = i % 3 == 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();

    struct Case { const char* name; double rate; float bypass; bool hostBypass; };
    const Case cases[] = { { "host bypass", 48000, 0, true }, { "bypass parameter", 48000, 1, false },
                           { "unsupported rate", 22050, 0, false } };
    for (const auto& c : cases)
    {
        p.setValue (param::globalBypass, c.bypass);
        p.prepareToPlay (c.rate, 512);
        const auto out = renderBlocks (p, input, 512, 1, c.hostBypass);
        for (const float y : out[0])
            ASSERT_TRUE (std::isfinite (y)) << c.name;
        // A peak above 1 shows the huge signal came through rather than being silenced.
        EXPECT_GT (p.outputPeakL.load(), 1.0f) << c.name;
    }
}

TEST_F (Processor, MidiIsDiscardedAndEmptyBlocksPublishZeroPeaks)
{
    auto& p = *processor;
    p.prepareToPlay (48000, 512);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.7f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    p.processBlock (buffer, midi);
    // MIDI input is cleared by processBlock.
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_FLOAT_EQ (p.inputPeakL.load(), 0.7f);

    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length block publishes peaks of 0.
    p.processBlock (empty, midi);
    EXPECT_EQ (p.inputPeakL.load(), 0.0f);
    EXPECT_EQ (p.outputPeakR.load(), 0.0f);
}
