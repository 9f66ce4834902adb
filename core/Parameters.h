#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace fenwa
{
// Number of entries in the embedded parameter registry; indices 0..83 address them everywhere.
constexpr int parameterCount = 84;

// One value per registry entry, in registry order and registry units.
using ParameterSnapshot = std::array<float, parameterCount>;

struct Parameter
{
    juce::String id;
    juce::String label;
    juce::String unit;
    juce::String tooltip;
    juce::String scope;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float step = 0.0f;
    bool logScale = false;
    juce::StringArray choices;

    juce::NormalisableRange<float> range() const;
};

// The registry, parsed once from the embedded resource and shared read-only by all threads.
const std::vector<Parameter>& registry();

// Index of the parameter with exactly this id, or -1.
int indexOf (const juce::String& id);

ParameterSnapshot defaults();

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

juce::String formatPhysicalValue (const Parameter& parameter, float value);

// The value a typed text stands for, snapped into range with ok = true; fallback with ok = false.
float parsePhysicalValue (const Parameter& parameter, const juce::String& text, float fallback, bool& ok);

// Registry indices used by code that addresses parameters directly.
namespace param
{
    enum Index : int
    {
        inputTrim = 0, gateEnabled, gateThreshold, gateAttack, gateHold, gateRelease, gateRange,
        inputImpedance, inputMode, inputLowcut, inputPhase, inputMono,
        ampEnabled, ampGain, ampBass, ampMiddle, ampTreble, ampPresence, ampMaster, ampChannel,
        ampBlend, ampLevel, visualAmpVariant,
        cabEnabled, cabModel, cabMic1, cabPosition1, cabMic2, cabPosition2, cabMicBalance,
        cabRoom, cabRoomSize, cabLowcut, cabHighcut, cabLevel, cabMix,
        chorusEnabled, chorusRate, chorusDepth, chorusMix, chorusLowcut, chorusHighcut,
        delayEnabled, delayTime, delaySync, delayDivision, delayFeedback, delayMix,
        delayLowcut, delayHighcut, delayPingpong, delayDuck,
        reverbEnabled, reverbType, reverbDecay, reverbPredelay, reverbSize, reverbMix,
        reverbLowcut, reverbHighcut, reverbDuck,
        modEnabled, modTremRate, modTremDepth, modTremSync, modTremDivision, modWidth,
        modMotion, modShimmer, modBlend,
        outputLevel, outputWidth, outputMix, outputMono, outputPhase, outputLimiter,
        outputCeiling, outputRouting, outputDither,
        globalBypass, tempoBpm, tempoSource, engineQuality, engineOversampling
    };
    static_assert (engineOversampling == parameterCount - 1, "registry index list out of step");
}
} // namespace fenwa
