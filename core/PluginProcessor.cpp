/*
 * Audio processor that owns the parameter values, the user library and the two engines.
 * Host-visible ("P") entries live in the value-tree state, and the rest live in paramValues.
 * LastFiniteValue listeners remember each host parameter's last finite value so NaN never reaches
 * value(). The constructor loads presets, favorites, playlists and the tuner reference and records
 * a start-up notice. prepareToPlay resets engine and fade state, and both block callbacks go
 * through render.
 */
#include "core/PluginProcessor.h"

#include "core/PresetRecord.h"
#include "editor/FenwaEditor.h"

#include <cmath>

namespace
{
// Anything other than an array under "presets" gives an empty factory list.
juce::var factoryPresets()
{
    auto records = fenwa::factoryData()["presets"];
    return records.isArray() ? records : juce::var (juce::Array<juce::var>());
}
// Every preset file that a start-up passed over is counted, so that a damaged, unreadable or
// surplus file never disappears without a word; those not damaged are named in brackets. A
// "Presets" folder that cannot be listed counts once, with its path: its files cannot be counted.
juce::String startUpSummary (int invalid, int unreadable, int overLimit, const juce::File& unreadableFolder)
{
    // An empty File means the folder could be listed.
    const bool folderSkipped = unreadableFolder != juce::File();
    // With 2 invalid, 3 over the limit and an unlistable folder, skipped is 6 and the brackets
    // read "the folder … could not be read, 3 beyond the limit of 1024".
    const int skipped = invalid + unreadable + overLimit + (folderSkipped ? 1 : 0);
    if (skipped == 0)
        return {};

    juce::StringArray reasons;
    if (folderSkipped)
        reasons.add ("the folder " + unreadableFolder.getFullPathName() + " could not be read");
    if (unreadable > 0)
        reasons.add (juce::String (unreadable) + " unreadable");
    if (overLimit > 0)
        reasons.add (juce::String (overLimit) + " beyond the limit of " + juce::String (fenwa::LibraryStore::maxUserPresets));

    auto summary = juce::String (skipped) + " invalid local presets skipped";
    if (! reasons.isEmpty())
        summary << " (" << reasons.joinIntoString (", ") << ")";
    return summary;
}
} // namespace

// An empty libraryRoot selects the store's default folder.
FenwaProcessor::FenwaProcessor (juce::File libraryRoot)
    : juce::AudioProcessor (BusesProperties()
                               .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "FenwaParameters", fenwa::createLayout()),
      presets (factoryPresets()),
      playlists (juce::Array<juce::var>()),
      store (std::move (libraryRoot))
{
    const auto& records = fenwa::registry();
    for (int i = 0; i < fenwa::parameterCount; ++i)
    {
        // Every index gets its default here, host parameters included.
        paramValues[i].store (records[(size_t) i].defaultValue);
        if (records[(size_t) i].scope == "P")
        {
            // Stays null for entries that are not host parameters; value() relies on this to read
            // paramValues instead.
            rawParams[i] = parameterState.getRawParameterValue (records[(size_t) i].id);
            lastFinite[i].value.store (rawParams[i]->load());
            // Choice parameters are listened to directly so the unrounded value is seen. Other
            // host parameters are listened to through the value-tree state, and the destructor
            // undoes whichever was chosen.
            if (! records[(size_t) i].choices.isEmpty())
            {
                lastFinite[i].choice = parameterState.getParameter (records[(size_t) i].id);
                lastFinite[i].choice->addListener (&lastFinite[i]);
            }
            else
            {
                parameterState.addParameterListener (records[(size_t) i].id, &lastFinite[i]);
            }
        }
    }

    // The staging snapshots hold defaults until prepareToPlay fills them from the live values.
    pendingParams = lastBlockParams = fadeFromParams = fadeToParams = fenwa::defaults();

    // Leftovers of interrupted writes are removed before presets are read.
    store.removeStaleTemporaryFiles();
    fenwa::LibraryStore::SkippedPresetFiles skipped;
    int refused = 0;
    // Records that importPresetData refuses are counted with the invalid files in the notice.
    for (const auto& record : store.readPresets (&skipped))
        if (! importPresetData (record, false, false))
            ++refused;

    favorites = store.readFavorites();
    playlists = store.readPlaylists();
    // Empty when nothing was skipped; startUpNotice keeps the text after lastError changes.
    lastError = startUpSummary (refused + skipped.invalid, skipped.unreadable, skipped.overLimit, skipped.unreadableFolder);
    startUpNotice = lastError;
    tunerReferenceHz = store.readTunerReference();
}

FenwaProcessor::~FenwaProcessor()
{
    stopPitchTracker();
    const auto& records = fenwa::registry();
    for (int i = 0; i < fenwa::parameterCount; ++i)
    {
        // Removal follows the same rule as registration: choice parameters first, then other host
        // parameters.
        if (lastFinite[i].choice != nullptr)
            lastFinite[i].choice->removeListener (&lastFinite[i]);
        else if (rawParams[i] != nullptr)
            parameterState.removeParameterListener (records[(size_t) i].id, &lastFinite[i]);
    }
}

void FenwaProcessor::LastFiniteValue::parameterChanged (const juce::String&, float newValue)
{
    if (std::isfinite (newValue))
        value.store (newValue);
}

// Called with the value that was sent, before the choice has rounded it: NaN is still seen here.
void FenwaProcessor::LastFiniteValue::parameterValueChanged (int, float normalised)
{
    // The value is clamped to 0..1 before conversion, so the stored value stays in the choice's
    // range.
    if (std::isfinite (normalised))
        value.store (choice->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

// Stops the tuner thread and clears its readouts, frequency first, so the panel shows no pitch.
void FenwaProcessor::stopPitchTracker()
{
    pitchTracker.stopThread (1500);
    pitchTracker.frequency.store (0.0f);
    pitchTracker.confidence.store (0.0f);
}

const juce::String FenwaProcessor::getName() const { return "Ostrel Fenwa"; }
double FenwaProcessor::getTailLengthSeconds() const { return 30.0; }
bool FenwaProcessor::acceptsMidi() const { return true; }
bool FenwaProcessor::producesMidi() const { return false; }
bool FenwaProcessor::hasEditor() const { return true; }
// A single fixed program; the program calls do nothing.
int FenwaProcessor::getNumPrograms() { return 1; }
int FenwaProcessor::getCurrentProgram() { return 0; }
void FenwaProcessor::setCurrentProgram (int) {}
const juce::String FenwaProcessor::getProgramName (int) { return {}; }
void FenwaProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorParameter* FenwaProcessor::getBypassParameter() const
{
    // The host's bypass maps to the registry's global.bypass parameter.
    return parameterState.getParameter ("global.bypass");
}

juce::AudioProcessorEditor* FenwaProcessor::createEditor()
{
    return new FenwaEditor (*this);
}

bool FenwaProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Mono in allows mono or stereo out, stereo in allows only stereo out, and any other layout is
    // refused.
    if (in == juce::AudioChannelSet::mono())
        return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
    return in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::stereo();
}

float FenwaProcessor::value (int index) const
{
    // For choices the listener's value is used; other host parameters use their raw value if
    // finite, else the last finite one.
    if (lastFinite[index].choice != nullptr)
        return lastFinite[index].value.load();
    if (const auto* raw = rawParams[index])
    {
        const float v = raw->load();
        return std::isfinite (v) ? v : lastFinite[index].value.load();
    }
    return paramValues[index].load();
}

fenwa::ParameterSnapshot FenwaProcessor::values() const
{
    fenwa::ParameterSnapshot snapshot {};
    for (int i = 0; i < fenwa::parameterCount; ++i)
        snapshot[(size_t) i] = value (i);
    return snapshot;
}

void FenwaProcessor::setValue (int index, float newValue)
{
    if (! std::isfinite (newValue))
        return;

    const auto& record = fenwa::registry()[(size_t) index];
    const auto range = record.range();
    // The value is snapped before anything is stored, so hosts and paramValues only receive legal
    // values.
    const float v = range.snapToLegalValue (newValue);

    if (auto* parameter = parameterState.getParameter (record.id))
    {
        // The gesture wraps the change so the host records a single automation step.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (range.convertTo0to1 (v));
        parameter->endChangeGesture();
        return;
    }

    paramValues[index].store (v);
    if (index == fenwa::param::engineQuality)
        paramValues[fenwa::param::engineOversampling].store (v); // Eco, High, Ultra pick 1x, 2x, 4x
    if (index == fenwa::param::visualAmpVariant)
        ampVariant = (int) v;
}

void FenwaProcessor::prepareToPlay (double rate, int)
{
    // A rate that is not a number is as unsupported as one outside the range: full bypass.
    if (! std::isfinite (rate))
        rate = 0.0;
    // For example, 48000 Hz is supported and 22050 Hz is not.
    sampleRateSupported = rate >= 44100.0 && rate <= 192000.0;
    // Never below 1, even when rate was 0.
    sampleRate = std::max (rate, 1.0);
    pitchTracker.prepare (sampleRate);

    // Output gain and metronome state start fresh on each prepare.
    outputGain = 1.0f;
    metronomePhase = 1.0;
    clickSample = -1;
    beatIndex = 0;
    metronomeWasActive = false;

    // The engines receive the unclamped rate, which is 0 when the rate is not a number.
    engineA.prepare (rate);
    engineB.prepare (rate);
    // Reported latency is engine A's maximum latency plus its lookahead.
    setLatencySamples (engineA.maxLatency + engineA.lookahead);

    pendingParams = lastBlockParams = values();
    activeEngine = 0;
    fading = false;
    // Fades last 50 ms: 2400 samples at 48 kHz, and at least 1.
    fadeLength = std::max (1, (int) (rate * 0.05));
    // Both counters take the current generation so no earlier change counts as pending.
    capturedGeneration = appliedGeneration = paramGeneration.load();
    prepared = true;
}

void FenwaProcessor::releaseResources()
{
    stopPitchTracker();
}

void FenwaProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Both callbacks share render; only the bypass flag differs.
    render (buffer, midi, false);
}

void FenwaProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    render (buffer, midi, true);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // An empty File selects the default library folder.
    return new FenwaProcessor (juce::File());
}
