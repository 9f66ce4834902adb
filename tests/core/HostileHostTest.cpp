// A host that does everything at once, as a careless or hostile one might: the audio thread
// renders blocks of random length with NaN, infinite, huge and subnormal input, while the host's
// other thread writes random parameter values (NaN and infinity among them) the way hosts do,
// loads presets and restores damaged project states. The output must stay finite, the audio
// thread must not allocate, and afterwards the plug-in must still sound and save a state that
// restores. FENWA_HOSTILE_ROUNDS scales the run (1 by default) for a longer soak.

#include "core/PluginProcessor.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <thread>

using namespace fenwa;

namespace
{
int rounds()
{
    const char* text = std::getenv ("FENWA_HOSTILE_ROUNDS");
    return text != nullptr ? std::max (1, std::atoi (text)) : 1;
}

// One block of input of a hostile kind: plain noise, or noise with NaN, infinities, huge values
// or subnormals mixed in.
void fillHostile (juce::AudioBuffer<float>& buffer, std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const int kind = (int) (rng() % 6);
    constexpr float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                                   -std::numeric_limits<float>::max(), 1.0e30f, 1.0e-40f };
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            float x = 0.3f * unit (rng);
            if (kind > 0 && rng() % 4 == 0)
                x = specials[(kind + (int) (rng() % 3)) % (int) std::size (specials)];
            buffer.setSample (ch, i, x);
        }
}

// A damaged copy of a good state block: bytes flipped, cut short, a value replaced by a
// non-finite or huge number, or the length field lying.
juce::MemoryBlock damaged (const juce::MemoryBlock& good, std::mt19937& rng)
{
    juce::MemoryBlock block (good);
    auto* bytes = static_cast<char*> (block.getData());
    switch (rng() % 4)
    {
        case 0:
            for (int k = 0; k < 1 + (int) (rng() % 8); ++k)
                bytes[rng() % block.getSize()] = (char) rng();
            break;
        case 1:
            block.setSize (rng() % block.getSize());
            break;
        case 2:
        {
            const char* numbers[] = { "nan", "inf", "-inf", "1e39", "-1e300", "1e-320", "" };
            auto xml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
            auto* params = xml->getChildByName ("FenwaParameters");
            auto* param = params->getChildElement ((int) (rng() % (unsigned) params->getNumChildElements()));
            param->setAttribute ("value", numbers[rng() % std::size (numbers)]);
            block.reset();
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
            break;
        }
        default:
            bytes[4 + rng() % 4] = (char) rng();
            break;
    }
    return block;
}
} // namespace

TEST (HostileHost, PlaysOnThroughEverythingAtOnce)
{
    test::TempFolder library;
    FenwaProcessor p (library.folder);
    p.prepareToPlay (48000, 4096);
    juce::MemoryBlock good;
    p.getStateInformation (good);

    const int writesWanted = 10000 * rounds(), statesWanted = 500 * rounds(), blocksWanted = 300 * rounds();
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };
    std::size_t audioAllocations = 0;
    std::thread audio ([&] {
        std::mt19937 rng (1);
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        test::AllocationCounter counter;
        while (! stop.load())
        {
            const int n = rng() % 3 == 0 ? 1 + (int) (rng() % 16) : 1 + (int) (rng() % 4096);
            buffer.setSize (2, n, false, false, true);
            fillHostile (buffer, rng);
            if (rng() % 16 == 0)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ++nonFinite;
            ++blocks;
        }
        audioAllocations = counter.count();
    });

    std::mt19937 rng (2);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const float hostileValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), 1.0e30f, -3.0f };
    auto& parameters = p.getParameters();
    int writes = 0, states = 0, restored = 0, presetLoads = 0;
    while (writes < writesWanted || states < statesWanted || blocks.load() < blocksWanted)
    {
        auto* parameter = parameters[(int) (rng() % (unsigned) parameters.size())];
        const float v = rng() % 3 == 0 ? hostileValues[rng() % std::size (hostileValues)] : unit (rng);
        parameter->setValue (v);
        parameter->sendValueChangedMessageToListeners (v);
        ++writes;

        if (writes % 20 == 0)
        {
            const auto block = damaged (good, rng);
            p.setStateInformation (block.getData(), (int) block.getSize());
            ++states;
            restored += p.lastError.isEmpty() ? 1 : 0;
        }
        if (writes % 200 == 0)
            presetLoads += p.loadPreset ((int) (rng() % 84)) ? 1 : 0;
        if (writes % 4 == 0)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();

    RecordProperty ("parameterWrites", writes);
    RecordProperty ("blocks", blocks.load());
    RecordProperty ("stateBlocks", states);
    std::printf ("%d parameter writes, %d blocks, %d damaged state blocks (%d restored), %d preset loads\n",
                 writes, blocks.load(), states, restored, presetLoads);
    EXPECT_EQ (nonFinite.load(), 0);
#if ! FENWA_TEST_SANITIZED
    EXPECT_EQ (audioAllocations, 0u);
#endif
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_TRUE (std::isfinite (p.value (i))) << i;

    // Whatever it went through, the saved state restores whole and the plug-in sounds.
    juce::MemoryBlock after;
    p.getStateInformation (after);
    p.setStateInformation (after.getData(), (int) after.getSize());
    EXPECT_EQ (p.lastError, "");
    p.setStateInformation (good.getData(), (int) good.getSize());
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::mt19937 noise (3);
    double energy = 0.0;
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.3f * (unit (noise) - 0.5f));
        p.processBlock (buffer, midi);
        if (block >= 150)
            for (int i = 0; i < 512; ++i)
                energy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    }
    EXPECT_GT (std::sqrt (energy / (50.0 * 512.0)), 1.0e-3);
}
