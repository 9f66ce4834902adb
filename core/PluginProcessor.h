#pragma once

#include "core/LibraryStore.h"
#include "core/Parameters.h"
#include "engine/FenwaEngine.h"
#include "engine/PitchTracker.h"
#include "updates/Commerce.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// The plug-in: owns the parameters, both sound engines, the preset library and everything that
// must outlive an editor window. The audio thread renders through `render`; it takes no lock and
// allocates nothing, and sees multi-parameter changes whole through `paramGeneration`.
class FenwaProcessor : public juce::AudioProcessor
{
public:
    explicit FenwaProcessor (juce::File libraryRoot = {});
    ~FenwaProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Current value of a parameter (0..83) in registry units; any thread.
    float value (int index) const;
    fenwa::ParameterSnapshot values() const;
    // Message thread: snaps into range and, for host parameters, notifies the host in one gesture.
    void setValue (int index, float value);

    // Preset and library operations; message thread, each under libraryMutex for its whole run.
    // The gate of every user record: validates and normalises it, gives it its identifier, writes it
    // to the library when persist is set, and appends it. False with the reason in lastError.
    bool importPresetData (juce::var record, bool persist, bool assignNewId);
    bool loadPreset (int index);
    bool savePreset (const juce::File& file);
    bool importPreset (const juce::File& file, bool artistCollection);
    bool toggleFavorite (const juce::String& presetId);
    bool setTunerReference (int hz);
    bool createPlaylist (const juce::String& name);
    bool togglePlaylistPreset (int playlist, const juce::String& presetId);

    // The real-time callback behind processBlock (bypassed false) and processBlockBypassed (true).
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);

    juce::AudioProcessorValueTreeState parameterState;
    fenwa::FenwaEngine engineA;
    fenwa::PitchTracker pitchTracker; // the tuner's detector, thread "Fenwa tuner"; runs while prepared
    fenwa::commerce::Commerce commerce; // the update service; its one-second timer runs from construction

    std::atomic<bool> tunerMute { false };
    std::atomic<bool> metronomeOn { false };
    std::atomic<int> tunerTuningIndex { 0 };
    std::atomic<int> tunerStringIndex { 0 };
    std::atomic<int> tunerReferenceHz { 440 };
    std::atomic<float> inputPeakL { 0.0f }, inputPeakR { 0.0f };
    std::atomic<float> outputPeakL { 0.0f }, outputPeakR { 0.0f };

    juce::var presets;                 // factory records first; replaced as a whole, never edited in place
    juce::String presetName { "Init" }; // guarded by libraryMutex
    juce::String lastError;            // guarded by libraryMutex
    // The start-up summary, kept apart from lastError (which later operations replace) until the
    // first editor has shown it; guarded by libraryMutex.
    juce::String startUpNotice;
    std::atomic<int> presetIndex { -1 };
    std::atomic<int> ampVariant { 0 };
    juce::StringArray favorites;
    juce::var playlists;
    juce::String promptText;

    std::mutex libraryMutex;
    std::atomic<std::uint64_t> paramGeneration { 0 };

    // Audio-thread state of the render loop, public for tests that observe the crossfade.
    int activeEngine = 0;
    bool fading = false;
    int fadePosition = 0;
    int fadeLength = 1;
    bool sampleRateSupported = true;
    double sampleRate = 48000.0;

private:
    void stopPitchTracker();
    void renderOutput (juce::AudioBuffer<float>& buffer, int offset, int length, bool armed,
                       float& peakLeft, float& peakRight);

    std::atomic<float>* rawParams[fenwa::parameterCount] {};
    std::atomic<float> paramValues[fenwa::parameterCount];

    // The last finite value of a host parameter. A host can hand the parameter objects NaN, which
    // they pass on; `value` then answers with this, so NaN reaches neither the engine nor a save.
    // A choice rounds NaN to its first entry itself, so for a choice this follows the values the
    // host sends (`choice` set) and `value` always answers with it.
    struct LastFiniteValue : juce::AudioProcessorValueTreeState::Listener, juce::AudioProcessorParameter::Listener
    {
        std::atomic<float> value { 0.0f };
        juce::RangedAudioParameter* choice = nullptr;
        void parameterChanged (const juce::String&, float newValue) override;
        void parameterValueChanged (int, float normalised) override;
        void parameterGestureChanged (int, bool) override {}
    };
    LastFiniteValue lastFinite[fenwa::parameterCount];

    float workLeft[fenwa::FenwaEngine::maxChunk] {}, workRight[fenwa::FenwaEngine::maxChunk] {};
    float incomingLeft[fenwa::FenwaEngine::maxChunk] {}, incomingRight[fenwa::FenwaEngine::maxChunk] {};
    fenwa::FenwaEngine engineB;
    fenwa::ParameterSnapshot pendingParams {}, lastBlockParams {}, fadeFromParams {}, fadeToParams {};
    std::uint64_t capturedGeneration = 0;
    std::uint64_t appliedGeneration = 0;

    std::atomic<bool> prepared { false }; // the engines have their memories: prepareToPlay has run
    float outputGain = 1.0f;
    double metronomePhase = 1.0;
    double beatsPerSample = 0.0;
    int clickSample = -1;
    int beatIndex = 0;
    bool metronomeWasActive = false;
    bool accent = false;

public:
    fenwa::LibraryStore store;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FenwaProcessor)
};
