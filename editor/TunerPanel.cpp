/*
 * The tuner card builds its controls from the tuner settings kept in the processor, writes each
 * change back there, and polls the pitch tracker twenty times a second to show the target note,
 * the frequency and the cents. Visibility, the tracker's analysis and the output mute change
 * together in setOpen, the close button and the destructor. A tuning change refills the string box
 * through updateTuning, which then refreshes the readout. A failed store of the A4 reference takes
 * over the detail line for referenceErrorHoldMs, and timerCallback leaves that line alone until
 * then.
 */
#include "editor/TunerPanel.h"

#include "core/PluginProcessor.h"
#include "editor/FenwaLook.h"
#include "editor/LibraryText.h"
#include "editor/PanelCard.h"
#include "editor/Tunings.h"

namespace
{
const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

juce::Font panelFont (float height)
{
    return juce::Font ("Segoe UI", height, juce::Font::plain);
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

TunerPanel::TunerPanel (FenwaProcessor& p) : processor (p)
{
    setName ("Chromatic tuner");
    tuningBox.setName ("Guitar tuning");

    tuningBox.addItem ("Chromatic", 1);
    // Chromatic is ID 1 (index 0) and tuning row r is ID r + 2 (index r + 1), so the box's
    // selected index is the tuning number targetNote expects.
    for (int row = 0; row < fenwa::tuningCount; ++row)
        tuningBox.addItem (fenwa::guitarTunings[row].name, row + 2);
    // The stored index is clamped to 0..tuningCount, which covers every item, chromatic included.
    tuningBox.setSelectedItemIndex (juce::jlimit (0, fenwa::tuningCount, processor.tunerTuningIndex.load()),
                                    juce::dontSendNotification);
    // A new tuning always starts from the automatic string choice.
    tuningBox.onChange = [this] {
        processor.tunerTuningIndex = tuningBox.getSelectedItemIndex();
        processor.tunerStringIndex = 0;
        updateTuning();
    };

    stringBox.setName ("Target string");
    stringBox.onChange = [this] {
        processor.tunerStringIndex = stringBox.getSelectedItemIndex();
        // Refreshes the readout at once instead of waiting up to one 50 ms tick.
        timerCallback();
    };

    addAndMakeVisible (tuningBox);
    addAndMakeVisible (stringBox);

    noteLabel.setFont (panelFont (48.0f));
    noteLabel.setJustificationType (juce::Justification::centred);
    detailLabel.setFont (fenwa::font (16.0f));
    detailLabel.setJustificationType (juce::Justification::centred);
    detailLabel.setColour (juce::Label::textColourId, fenwa::muted);

    referenceSlider.setName ("A4 reference");
    referenceSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    referenceSlider.setRange (430.0, 450.0, 1.0);
    // Asynchronous, so a stored reference other than the range's start is stored once more shortly
    // after the panel is built.
    referenceSlider.setValue (processor.tunerReferenceHz.load(), juce::sendNotificationAsync);
    referenceSlider.setTextValueSuffix (" Hz");
    referenceSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 90, 32);
    referenceSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFF29231E));
    referenceSlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xFFFBF6EE));
    referenceSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFF9B4824));
    referenceSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xFFB78365));
    referenceSlider.setColour (juce::Slider::backgroundColourId, fenwa::border); // the rest of the track, on paper
    referenceSlider.onValueChange = [this] { referenceChanged(); };

    muteButton.setName ("Mute output while tuning");
    muteButton.onClick = [this] { processor.tunerMute = muteButton.getToggleState(); };

    // Does for the tracker and the mute what setOpen (false) does, so a hidden card neither
    // analyses nor keeps the output muted.
    closeButton.onClick = [this] {
        setVisible (false);
        processor.pitchTracker.active = false;
        processor.tunerMute = false;
        muteButton.setToggleState (false, juce::dontSendNotification);
    };

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &noteLabel, &detailLabel, &referenceSlider, &muteButton, &closeButton })
        addAndMakeVisible (child);

    updateTuning();
    setSize (440, 376);
    // At 20 Hz; timerCallback does nothing while the card is hidden.
    startTimerHz (20);
}

TunerPanel::~TunerPanel()
{
    stopTimer();
    // A panel that goes away leaves the tracker off and the output unmuted, as closing does.
    processor.pitchTracker.active = false;
    processor.tunerMute = false;
}

void TunerPanel::setOpen (bool open)
{
    setVisible (open);
    processor.pitchTracker.active = open;
    processor.tunerMute = false;
    muteButton.setToggleState (false, juce::dontSendNotification);
    // Opening or closing drops a held reference error, so the readout shows at once.
    referenceErrorUntilMs = 0.0;
    if (open)
    {
        // Fills the readout now rather than on the next tick.
        timerCallback();
        toFront (true);
    }
}

void TunerPanel::updateTuning()
{
    stringBox.clear (juce::dontSendNotification);
    stringBox.addItem ("Auto / nearest open string", 1);

    const int tuning = tuningBox.getSelectedItemIndex();
    if (tuning > 0)
    {
        const auto& strings = fenwa::guitarTunings[tuning - 1].strings;
        // k from 6 down to 1 gives IDs 2..7, so index 1 is string 6, strings[0], matching
        // targetNote's stringChoice - 1; for Standard E it reads "String 6 / E2" (note 40).
        for (int k = 6; k >= 1; --k)
            stringBox.addItem ("String " + juce::String (k) + "  /  " + fenwa::noteName (strings[6 - k]), 8 - k);
    }

    // In chromatic mode the box is disabled and its only item is relabelled.
    stringBox.setEnabled (tuning > 0);
    if (tuning <= 0)
        stringBox.changeItemText (1, "All notes / chromatic detection");
    // A stored string choice is clamped to 0..6; chromatic always selects item 0.
    stringBox.setSelectedItemIndex (tuning > 0 ? juce::jlimit (0, 6, processor.tunerStringIndex.load()) : 0,
                                    juce::dontSendNotification);
    timerCallback();
}

// lastError holds the store's own message: why it failed, or, when it went through over a
// preferences file that could not be read, where that file was kept. Either is held to be read.
void TunerPanel::referenceChanged()
{
    // The slider steps by 1 Hz over 430..450, so the cast loses nothing.
    const bool stored = processor.setTunerReference ((int) referenceSlider.getValue());
    const auto message = fenwa::lastErrorOf (processor);
    // A clean store ends any held error; the next tick restores the readout.
    if (stored && message.isEmpty())
    {
        referenceErrorUntilMs = 0.0;
        return;
    }

    detailLabel.setText (message, juce::dontSendNotification);
    referenceErrorUntilMs = nowMs() + referenceErrorHoldMs;
}

void TunerPanel::timerCallback()
{
    if (! isVisible())
        return;

    const bool errorShown = nowMs() < referenceErrorUntilMs;
    const float frequency = processor.pitchTracker.frequency.load();
    const float confidence = processor.pitchTracker.confidence.load();
    // Unpitched or uncertain input (confidence below 0.8) shows the dash and a hint.
    if (frequency <= 0.0f || confidence < 0.8f)
    {
        noteLabel.setText (emDash, juce::dontSendNotification);
        if (! errorShown)
            detailLabel.setText ("Play one sustained note", juce::dontSendNotification);
        return;
    }

    // For example, 110 Hz against 440 Hz gives 12 * log2 (0.25) + 69 = 45, which is A2.
    const double m = fenwa::midiNoteOf (frequency, referenceSlider.getValue());
    const int target = fenwa::targetNote (m, tuningBox.getSelectedItemIndex(), stringBox.getSelectedItemIndex());
    noteLabel.setText (fenwa::noteName (target), juce::dontSendNotification);
    if (! errorShown)
        detailLabel.setText (fenwa::tunerDetail (frequency, (m - target) * 100.0), juce::dontSendNotification);
}

void TunerPanel::paint (juce::Graphics& g)
{
    fenwa::paintPanelCard (g, getLocalBounds(), 14.0f, 2.0f);
    g.setFont (panelFont (16.0f));
    // These captions sit at fixed points matching resized(): above the tuning box, above the
    // slider, and right of the mute button.
    g.drawText ("TUNER", 20, 15, 280, 28, juce::Justification::left, true);
    g.drawText ("A4 REFERENCE", 20, 258, 280, 22, juce::Justification::left, true);
    g.drawText ("Mute output", 135, 332, 125, 26, juce::Justification::left, true);
}

// The editor adds the card to its canvas after building it, and JUCE tells a component nothing when
// the look it inherits changes that way; the slider's text box, made by the look, would keep the
// default look's font and outline.
void TunerPanel::parentHierarchyChanged()
{
    sendLookAndFeelChange();
}

void TunerPanel::resized()
{
    // A fixed layout for the 440 x 376 card set in the constructor, with 20 px margins and 400 px
    // wide rows.
    tuningBox.setBounds (20, 54, 400, 34);
    stringBox.setBounds (20, 99, 400, 34);
    noteLabel.setBounds (20, 145, 400, 65);
    detailLabel.setBounds (20, 210, 400, 40);
    referenceSlider.setBounds (20, 282, 400, 38);
    muteButton.setBounds (24, 329, 100, 36);
    closeButton.setBounds (310, 328, 110, 36);
}
