/*
 * Builds one editor control for a registry parameter and picks its widget from the parameter's
 * record. A "bool" unit gets a toggle, a choice list gets a combo box (or two segment buttons when
 * there are exactly two choices), and anything else gets a rotary knob; the tempo parameter
 * becomes a horizontal text field instead. Parameters whose scope is "P" are bound to the
 * processor's parameter state through attachments. The rest are written with setValue from click
 * and change callbacks and, for choices, read back by a 10 Hz timer. The same timer dims and
 * disables the control when enabledByRule finds its governing switch in the wrong state, and keeps
 * the lit segment in step with the value.
 */
#include "editor/FenwaControl.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/FenwaLook.h"

#include <cmath>

using namespace fenwa;

namespace
{
// Indexes the registry without a range check, so index must be a valid parameter index.
const fenwa::Parameter& recordAt (int index) { return fenwa::registry()[(size_t) index]; }

// The value text of a knob or the tempo field: kilohertz above 1000 Hz, megohms with the ohm sign,
// otherwise as many decimals as the parameter's step needs, followed by its unit.
juce::String valueText (const fenwa::Parameter& p, double v)
{
    // The rounded hertz value sets the decimals so trailing zeros drop: 1500 gives "1.5 kHz", 1250
    // gives "1.25 kHz", 1234 gives "1.234 kHz".
    if (p.unit == "Hz" && v >= 1000.0)
    {
        const auto n = (long long) std::nearbyint (v); // halves to even
        const int decimals = n % 100 == 0 ? 1 : n % 10 == 0 ? 2 : 3;
        return juce::String (v / 1000.0, decimals) + " kHz";
    }

    // A whole number of megohms shows no decimals, so 1.0 shows as 1 and 0.5 as 0.50.
    if (p.unit == "MOhm")
        return juce::String (v, v == std::floor (v) ? 0 : 2) + juce::String::fromUTF8 (" M\xce\xa9");

    const double step = (double) p.step;
    // A step of 1 or more shows whole numbers, a step from 0.1 up to 1 one decimal, and finer
    // steps two; step 0.5, value 2.5 and unit dB give "2.5 dB".
    const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : 2;
    auto result = juce::String (v, decimals);
    return p.unit.isEmpty() ? result : result + " " + p.unit;
}

// Which parameter must be on (or off) for this one to have an effect; every other control is always enabled.
bool enabledByRule (const FenwaProcessor& processor, int index)
{
    using namespace fenwa::param;

    // Values are compared with 0.5, so a switch counts as on above it, and for a choice such as
    // inputMode only its first entry (0) passes the < 0.5 test.
    switch (index)
    {
        case inputImpedance: return processor.value (inputMode) < 0.5f;
        case delayTime: return processor.value (delaySync) < 0.5f;
        case modTremRate: return processor.value (modTremSync) < 0.5f;
        case modShimmer: return processor.value (reverbEnabled) > 0.5f;
        case outputCeiling: return processor.value (outputLimiter) > 0.5f;
        default: return true;
    }
}

const char* const invalidValueTooltip = "Invalid value \xe2\x80\x94 enter a number and a supported unit.";
const char* const proceduralVoicingTooltip = "Procedural development voicing. Original measured IRs are not installed.";
} // namespace

FenwaControl::FenwaControl (FenwaProcessor& p, int index, bool isCompact)
    : processor (&p), parameterIndex (index), compact (isCompact)
{
    using namespace fenwa::param;
    const auto& record = recordAt (parameterIndex);
    // Scope "P" marks a parameter with a host attachment; every other record is read with value
    // and written with setValue on the processor.
    const bool hostParameter = record.scope == "P";

    setName (record.label);

    nameLabel.setText (index == ampEnabled ? "AMPLIFIER" : index == chorusEnabled ? "CHORUS" : record.label.toUpperCase(),
                       juce::dontSendNotification);
    nameLabel.setFont (font (16.0f).boldened().withExtraKerningFactor (0.07f));
    nameLabel.setColour (juce::Label::textColourId, muted);
    nameLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (nameLabel);

    if (record.unit == "bool")
    {
        switchButton.setButtonText ("On");
        switchButton.setColour (juce::ToggleButton::tickColourId, copper);
        switchButton.setColour (juce::ToggleButton::tickDisabledColourId, muted);
        switchButton.setName (record.label);
        switchButton.setTooltip (record.tooltip);
        addAndMakeVisible (switchButton);

        if (hostParameter)
            switchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor->parameterState, record.id, switchButton);
        else
            switchButton.onClick = [this] { processor->setValue (parameterIndex, switchButton.getToggleState() ? 1.0f : 0.0f); };
    }
    else if (! record.choices.isEmpty())
    {
        // Item IDs start at 1, so an item's ID is its choice index plus one, the mapping that
        // setSelectedId here and in timerCallback relies on.
        choiceBox.addItemList (record.choices, 1);
        choiceBox.setName (record.label);
        choiceBox.setColour (juce::ComboBox::arrowColourId, ink);
        choiceBox.setTooltip (index == cabModel || index == cabMic1 || index == cabMic2 ? juce::String (proceduralVoicingTooltip)
                                                                                         : record.tooltip);
        addAndMakeVisible (choiceBox);

        if (hostParameter)
        {
            choiceAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor->parameterState, record.id, choiceBox);
        }
        else
        {
            // Showing the value must not write it back: "engine.quality" would reset the oversampling
            // override it copies into. Only a user's choice reaches setValue.
            choiceBox.setSelectedId ((int) processor->value (parameterIndex) + 1, juce::dontSendNotification);
            choiceBox.onChange = [this]
            {
                // A negative index means no item is selected, and nothing is written then.
                if (const int chosen = choiceBox.getSelectedItemIndex(); chosen >= 0)
                    processor->setValue (parameterIndex, (float) chosen);
            };
        }

        // The hidden box still holds the value and its attachment or onChange, so a segment click
        // is routed through it.
        if (record.choices.size() == 2)
        {
            choiceBox.setVisible (false);

            for (int i = 0; i < 2; ++i)
            {
                auto button = std::make_unique<juce::TextButton> (record.choices[i]);
                button->getProperties().set ("chrome", "segment");
                button->setColour (juce::TextButton::textColourOnId, copper);
                button->setName (record.label + " " + record.choices[i]);
                button->setTooltip (record.tooltip);
                button->onClick = [this, i]
                {
                    // Synchronous notification writes the value before timerCallback relights the
                    // segments, instead of waiting up to 100 ms for the next tick.
                    choiceBox.setSelectedId (i + 1, juce::sendNotificationSync);
                    timerCallback();
                };
                addAndMakeVisible (*button);
                segments.push_back (std::move (button));
            }
        }
    }
    else
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setRange (record.min, record.max, record.step);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 110, 28);
        slider.setDoubleClickReturnValue (true, record.defaultValue);
        // The angles span 1.5 pi, a 270-degree sweep with the gap at the bottom, and the final
        // true stops the knob at both ends instead of wrapping.
        slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
        slider.setMouseDragSensitivity (200);
        slider.setScrollWheelEnabled (false);
        slider.setMouseClickGrabsKeyboardFocus (false);
        slider.setName (record.label);
        slider.setTooltip (record.tooltip);
        slider.setColour (juce::Slider::textBoxTextColourId, ink);
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (slider);

        if (hostParameter)
            sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor->parameterState, record.id, slider);

        // After the attachment, which installs its own text functions.
        slider.setTextValueSuffix ({});
        // Both text functions keep a reference to the registry entry, not a copy.
        slider.textFromValueFunction = [&record] (double v) { return valueText (record, v); };
        slider.valueFromTextFunction = [this, &record] (const juce::String& typed)
        {
            bool ok = false;
            // The current slider value goes in as the fallback, and ok reports whether the text
            // parsed.
            const auto value = fenwa::parsePhysicalValue (record, typed, (float) slider.getValue(), ok);

            // A valid typed tempo switches the tempo source to 1.0, as a drag does.
            if (ok && parameterIndex == tempoBpm)
                processor->setValue (tempoSource, 1.0f);

            slider.setTooltip (ok ? record.tooltip : juce::String::fromUTF8 (invalidValueTooltip));
            return (double) value;
        };

        if (compact && parameterIndex != tempoBpm)
        {
            slider.getProperties().set ("pedalKnob", true);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            // Without a text box, the value appears in a popup while dragging and on hover, and
            // hides again after 2000 ms.
            slider.setPopupDisplayEnabled (true, true, this, 2000);
        }

        if (parameterIndex == tempoBpm)
        {
            slider.getProperties().set ("tempoField", true);
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 140, 40);
            slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
            slider.setColour (juce::Slider::trackColourId, surface);
            slider.setColour (juce::Slider::backgroundColourId, surface);
            // The field has no track to point at: a press beside the number picks no value, a drag
            // moves the tempo from where it was. The tempo becomes the internal one only once a
            // gesture has changed it, so a plain click leaves the host's tempo in charge.
            slider.setSliderSnapsToMousePosition (false);
            slider.onDragStart = [this] { tempoGesture = true; };
            slider.onDragEnd = [this] { tempoGesture = false; };
            // onValueChange fires for any change of the slider's value, not only a user's, so
            // tempoGesture is what limits the switch to drags.
            slider.onValueChange = [this]
            {
                if (tempoGesture)
                    processor->setValue (tempoSource, 1.0f);
            };
        }
    }

    // These are set on the slider whichever widget was chosen; only a visible slider is drawn with
    // them.
    slider.getProperties().set ("largeKnob", index == inputTrim || index == ampMaster || index == outputLevel);
    slider.getProperties().set ("outputKnob", index == outputLevel);

    // isVisible is true only when the bool branch made the switch visible, so no other kind of
    // control gets the flag.
    if (compact && switchButton.isVisible() && index != globalBypass)
        switchButton.getProperties().set ("footswitch", true);

    // Refreshes the text box with valueText, since the attachment had already filled it using its
    // own text functions.
    if (slider.isVisible())
        slider.updateText();

    // Runs once before the first tick so the enabled state and lit segment are right when the
    // control first appears.
    timerCallback();
    startTimerHz (10);
}

FenwaControl::~FenwaControl()
{
    // The timer stops first so no callback reads the processor or widgets during teardown; the
    // attachments are then released while their widgets still exist.
    stopTimer();
    switchAttachment.reset();
    choiceAttachment.reset();
    sliderAttachment.reset();
    while (! segments.empty())
        segments.pop_back();
}

void FenwaControl::setKnobStyle (float diameter, bool coolAccent)
{
    // Only stores the values as slider properties; no repaint is requested here.
    slider.getProperties().set ("diameter", diameter);
    slider.getProperties().set ("coolAccent", coolAccent);
}

void FenwaControl::timerCallback()
{
    const auto& record = recordAt (parameterIndex);
    const float value = processor->value (parameterIndex);

    // Host-bound choices are kept in step by their attachment; the rest are refreshed from the
    // processor each tick without notification, so showing a value never writes it back.
    if (record.scope != "P" && ! record.choices.isEmpty())
        choiceBox.setSelectedId ((int) value + 1, juce::dontSendNotification);

    const bool enabled = enabledByRule (*processor, parameterIndex);

    // Item ID 4 is the fourth choice, disabled again on every tick.
    if (parameterIndex == fenwa::param::cabModel)
        choiceBox.setItemEnabled (4, false); // no custom impulse responses are installed

    // A disabled control is drawn at 45% opacity, and every widget is disabled, including ones
    // never shown.
    setAlpha (enabled ? 1.0f : 0.45f);
    slider.setEnabled (enabled);
    choiceBox.setEnabled (enabled);
    switchButton.setEnabled (enabled);

    for (size_t i = 0; i < segments.size(); ++i)
    {
        segments[i]->setEnabled (enabled);
        // The value is truncated to a choice index, so 1.0 lights the second segment and 0.0 the
        // first.
        segments[i]->setToggleState ((int) i == (int) value, juce::dontSendNotification);
    }
}

void FenwaControl::paint (juce::Graphics& g)
{
    // Only the tempo field paints a background of its own.
    if (parameterIndex != fenwa::param::tempoBpm)
        return;

    // Inset 1 px at the sides and 5 px top and bottom, then filled with a vertical gradient from
    // surface to a fixed colour, with 9 px corners and a half-opacity border.
    const auto r = getLocalBounds().toFloat().reduced (1.0f, 5.0f);
    g.setGradientFill ({ surface, 0.0f, r.getY(), juce::Colour (0xFFE9DFD1), 0.0f, r.getBottom(), false });
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (border.withAlpha (0.5f));
    g.drawRoundedRectangle (r, 9.0f, 1.0f);
}

void FenwaControl::resized()
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), w = bounds.getWidth(), h = bounds.getHeight();
    // Compact controls have no caption row; otherwise it is 28 px, but never more than the height.
    const int caption = juce::jmin (compact ? 0 : 28, h);
    nameLabel.setBounds (x, bounds.getY(), w, caption);

    const int top = bounds.getY() + caption;
    const int rest = h - caption;

    if (! segments.empty())
    {
        const int s = juce::jmin (38, rest);

        // Each segment is (w - 8) / 2 - 2 wide; with w = 200 they are 94 px, at x + 4 and x + 100,
        // leaving a 2 px gap.
        for (int i = 0; i < (int) segments.size(); ++i)
            segments[(size_t) i]->setBounds (x + (i * (w - 8)) / 2 + 4, top + (rest - s) / 2, (w - 8) / 2 - 2, s);
    }
    else if (choiceBox.isVisible())
    {
        const int b = juce::jmin (40, rest);
        choiceBox.setBounds (x + 4, top + (rest - b) / 2, w - 8, b);
    }
    else if (switchButton.isVisible())
    {
        // A footswitch takes the control's whole height, so that its lamp ring is drawn whole.
        const int s = (bool) switchButton.getProperties()["footswitch"] ? juce::jmax (40, rest) : 40;
        // The switch is 80 px wide and centred; when rest is below 40 it overhangs the control's
        // bounds.
        switchButton.setBounds (x + (w - 80) / 2, top + (rest - s) / 2, 80, s);
    }
    else
    {
        // A knob or tempo field fills everything below the caption.
        slider.setBounds (x, top, w, rest);
    }
}
