// The standalone application's audio devices: JUCE's plug-in holder with ALSA and JACK, against a
// private JACK server (dummy driver) that each test starts, with the user's home and settings in
// temporary folders.
#include "core/PluginProcessor.h"
#include "tests/ScopedEnv.h"
#include "tests/TestSupport.h"
#include "tests/standalone/JackServer.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>

// See StandaloneOnJack below: the race inside JUCE's JACK device and the recorder's reads of JACK's
// shared port buffers, and nothing else.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions()
{
    return "race:juce::JackAudioIODevice::updateActivePorts\n"
           "race:fenwa::test::Recorder::process\n";
}

namespace
{
using fenwa::test::JackServer;
using fenwa::test::ScopedEnv;

const juce::String fenwaClient = JucePlugin_Name;

std::unique_ptr<juce::StandalonePluginHolder> startApplication (juce::PropertySet& settings)
{
    return std::make_unique<juce::StandalonePluginHolder> (&settings, false);
}

juce::AudioIODeviceType* findDeviceType (juce::AudioDeviceManager& devices, const juce::String& name)
{
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;
    return nullptr;
}

// What an earlier run left in "audioSetup" after the user chose JACK's system ports (the server
// owns the block size, so none is stored).
std::unique_ptr<juce::XmlElement> savedJackSetup (double rate)
{
    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    xml->setAttribute ("deviceType", "JACK");
    xml->setAttribute ("audioOutputDeviceName", "system");
    xml->setAttribute ("audioInputDeviceName", "system");
    xml->setAttribute ("audioDeviceRate", rate);
    return xml;
}

// Counts the device callbacks of the holder's device manager and the block lengths they carry.
struct CallbackCounter final : juce::AudioIODeviceCallback
{
    std::atomic<int> calls { 0 }, shortest { INT_MAX }, longest { 0 };

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        // The device manager mixes every callback's output into the device's: add nothing.
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);

        shortest.store (std::min (shortest.load (std::memory_order_relaxed), numSamples), std::memory_order_relaxed);
        longest.store (std::max (longest.load (std::memory_order_relaxed), numSamples), std::memory_order_relaxed);
        calls.fetch_add (1, std::memory_order_relaxed);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

// A fresh home (the processor's library) and no JACK server unless a test starts one.
class StandaloneDevices : public ::testing::Test
{
protected:
    fenwa::test::TempFolder home;
    const ScopedEnv scopedHome { "HOME", home.folder.getFullPathName() };
    const ScopedEnv noServer { "JACK_DEFAULT_SERVER", "fenwa-absent-" + juce::Uuid().toString() };
};

// The same with a private JACK server running at 48 kHz in blocks of 128, which the holder talks to.
//
// Under ThreadSanitizer the reports in these tests come from JUCE 7.0.5's own JACK device:
// JackAudioIODevice::updateActivePorts writes the active channel sets on the message thread while
// JACK's process thread reads them. The test's recorder is reported too, reading the port buffer
// that JUCE's device wrote: JACK hands those buffers from client to client in shared memory,
// ordered by its server process where the sanitizer cannot see it. Those two functions alone are
// suppressed (top of this file), so a race in the project's code still fails a sanitized run.
class StandaloneOnJack : public StandaloneDevices
{
protected:
    void SetUp() override
    {
        if (! server.waitUntilReady (30.0))
            GTEST_SKIP() << "No JACK server could be started in this environment, so nothing ran through JACK. "
                         << server.whyItDidNotStart();
    }

    // The holder's JACK device once it plays. On a loaded machine the server can answer the
    // holder's first attempt too late; the user would then choose the device again in the audio
    // settings, so openAgain (which does that) runs until the device plays or a minute has passed.
    juce::AudioIODevice* jackDeviceOnceItPlays (juce::StandalonePluginHolder& application,
                                                const std::function<void()>& openAgain)
    {
        auto& devices = application.deviceManager;
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        for (;;)
        {
            auto* device = devices.getCurrentAudioDevice();
            if (device != nullptr && device->getTypeName() == "JACK" && device->isPlaying())
                return device;
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return nullptr;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            if (auto* jack = findDeviceType (devices, "JACK"))
                jack->scanForDevices();
            openAgain();
        }
    }

    // Whether a device that never came up is the server's doing (it stopped answering).
    bool serverGone() { return ! server.waitUntilReady (5.0); }

    JackServer server { 48000, 128 };
    const ScopedEnv useServer { "JACK_DEFAULT_SERVER", server.name };
};
} // namespace

TEST_F (StandaloneDevices, OffersAlsaAndJack)
{
    juce::PropertySet settings;
    const auto application = startApplication (settings);
    EXPECT_NE (findDeviceType (application->deviceManager, "ALSA"), nullptr);
    EXPECT_NE (findDeviceType (application->deviceManager, "JACK"), nullptr);
}

TEST_F (StandaloneDevices, StartsWithoutAJackServerAndKeepsTheJackChoiceForLater)
{
    juce::PropertySet settings;
    settings.setValue ("audioSetup", savedJackSetup (48000.0).get());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        const auto application = startApplication (settings);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
        ASSERT_NE (application->processor, nullptr);

        auto* jack = findDeviceType (application->deviceManager, "JACK");
        ASSERT_NE (jack, nullptr);
        EXPECT_TRUE (jack->getDeviceNames (false).isEmpty());
        auto* device = application->deviceManager.getCurrentAudioDevice();
        EXPECT_TRUE (device == nullptr || device->getTypeName() != "JACK");

        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    }

    // A session without the server must not overwrite the user's choice of JACK.
    const auto kept = settings.getXmlValue ("audioSetup");
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->isEquivalentTo (savedJackSetup (48000.0).get(), false)) << kept->toString().toStdString();
}

TEST_F (StandaloneOnJack, TheSettingsFileRemembersTheDeviceSetup)
{
    const auto file = home.folder.getChildFile ("Ostrel Fenwa.settings");
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1; // written at shutdown only
    {
        juce::PropertiesFile settings (file, options);
        settings.setValue ("audioSetup", juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\"/>").get());
        {
            const auto application = startApplication (settings);
            auto& devices = application->deviceManager;
            ASSERT_EQ (devices.getCurrentAudioDeviceType(), "ALSA");

            // What switching the audio settings from ALSA to JACK does.
            devices.setCurrentAudioDeviceType ("JACK", true);
            const auto* device = jackDeviceOnceItPlays (*application, [&] { devices.setCurrentAudioDeviceType ("JACK", true); });
            if (device == nullptr && serverGone())
                GTEST_SKIP() << "The JACK server stopped answering: " << server.whyItDidNotStart();
            ASSERT_NE (device, nullptr);
        }
        ASSERT_TRUE (settings.saveIfNeeded()); // the application's shutdown, after its window has gone
    }

    const auto written = juce::parseXML (file);
    ASSERT_NE (written, nullptr);
    auto* audioSetup = written->getChildByAttribute ("name", "audioSetup");
    ASSERT_NE (audioSetup, nullptr) << written->toString().toStdString();
    const auto* saved = audioSetup->getChildByName ("DEVICESETUP");
    ASSERT_NE (saved, nullptr) << written->toString().toStdString();
    EXPECT_EQ (saved->getStringAttribute ("deviceType"), "JACK");
    EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "system");
    EXPECT_EQ (saved->getStringAttribute ("audioInputDeviceName"), "system");
    EXPECT_EQ (saved->getDoubleAttribute ("audioDeviceRate"), 48000.0);

    juce::PropertiesFile settings (file, options);
    const auto application = startApplication (settings);
    auto* device = jackDeviceOnceItPlays (*application, [&] { application->reloadAudioDeviceState (true, {}, nullptr); });
    if (device == nullptr && serverGone())
        GTEST_SKIP() << "The JACK server stopped answering: " << server.whyItDidNotStart();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (application->deviceManager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_TRUE (device->isPlaying());
    const auto setup = application->deviceManager.getAudioDeviceSetup();
    EXPECT_EQ (setup.inputDeviceName, "system");
    EXPECT_EQ (setup.outputDeviceName, "system");
    EXPECT_EQ (setup.sampleRate, 48000.0);
    EXPECT_EQ (setup.bufferSize, 128);
}

TEST_F (StandaloneOnJack, RunsTheProcessorThroughJackAtTheServersRateAndBlockSize)
{
    juce::PropertySet settings;
    settings.setValue ("audioSetup", savedJackSetup (server.sampleRate).get());
    settings.setValue ("shouldMuteInput", false); // the user turned the feedback guard off to play

    const auto application = startApplication (settings);
    auto* device = jackDeviceOnceItPlays (*application, [&] { application->reloadAudioDeviceState (true, {}, nullptr); });
    if (device == nullptr && serverGone())
        GTEST_SKIP() << "The JACK server stopped answering: " << server.whyItDidNotStart();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (application->processor->getSampleRate(), 48000.0);
    EXPECT_EQ (application->processor->getBlockSize(), 128);

    CallbackCounter counter;
    application->deviceManager.addAudioCallback (&counter);

    // A guitar-like tone into the application's inputs; its outputs into a recorder.
    fenwa::test::ToneSource tone (server.name, 110.0, 0.25f);
    fenwa::test::Recorder recorder (server.name);
    ASSERT_TRUE (tone.isOpen() && recorder.isOpen());
    ASSERT_TRUE (tone.activate() && recorder.activate());
    for (int ch = 0; ch < 2; ++ch)
    {
        const juce::String number (ch + 1);
        ASSERT_TRUE (tone.connect (tone.portName (ch), fenwaClient + ":in_" + number));
        ASSERT_TRUE (recorder.connect (fenwaClient + ":out_" + number, recorder.portName (ch)));
    }

    // Once the connections have settled, every server cycle (as the recorder counts them) must bring
    // the application one callback of the server's block size, however loosely the dummy driver
    // keeps time on a busy machine: half a second of audio is awaited, for up to a minute.
    auto& messages = *juce::MessageManager::getInstance();
    messages.runDispatchLoopUntil (100);
    const int callsBefore = counter.calls.load(), framesBefore = recorder.samples.load();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    while (recorder.samples.load() - framesBefore <= 24000 && juce::Time::getMillisecondCounterHiRes() < deadline)
        messages.runDispatchLoopUntil (100);
    const int applicationFrames = (counter.calls.load() - callsBefore) * 128;
    const int serverFrames = recorder.samples.load() - framesBefore;
    application->deviceManager.removeAudioCallback (&counter);

    EXPECT_GT (serverFrames, 24000) << "the server ran less than half a second of audio in a minute";
    EXPECT_NEAR (applicationFrames, serverFrames, serverFrames / 20 + 2 * 128);
    EXPECT_EQ (counter.shortest.load(), 128);
    EXPECT_EQ (counter.longest.load(), 128);
    EXPECT_EQ (recorder.nonFiniteSamples.load(), 0);
    EXPECT_GT (recorder.peak.load(), 1.0e-3f) << "the processor's output never reached JACK";
}
