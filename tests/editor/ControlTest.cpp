/*
 * Tests the widget that FenwaControl builds for each registry parameter. One processor is shared
 * by the whole suite and reset to the registry defaults before each test. `make` builds a control
 * with the fixture's look and given bounds. Tests call `timerCallback` directly in place of the
 * periodic read-back, then check the widget kind, captions and layout, value texts and typed
 * input, and the enable rules. The tests also check that building a control writes nothing and
 * that user edits reach the processor and the host state. The last test paints a sheet of controls
 * and can save it as a PNG.
 */
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/FenwaControl.h"
#include "editor/FenwaLook.h"
#include "tests/TestSupport.h"
#include "tests/editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace fenwa::param;
using fenwa::test::pumpMessages;

// The widget families the tests tell apart; `expectedKind` maps each registry index to one of
// them.
enum class Kind { knob, switchButton, segments, choiceBox, tempoField };

// The widget every registry parameter gets.
Kind expectedKind (int index)
{
    // The `if` chain below tests switches first, then segment pairs, then choice boxes, then the
    // tempo field. Any index in none of these falls through to a knob, so a new parameter is
    // expected to be a knob unless it is listed here.
    static const std::set<int> switches { gateEnabled, inputPhase, inputMono, ampEnabled, cabEnabled, chorusEnabled,
                                          delayEnabled, delaySync, delayPingpong, reverbEnabled, modEnabled, modTremSync,
                                          outputMono, outputPhase, outputLimiter, globalBypass };
    static const std::set<int> segmentPairs { inputMode, ampChannel, outputRouting, tempoSource };
    static const std::set<int> choiceBoxes { visualAmpVariant, cabModel, cabMic1, cabMic2, cabRoomSize, delayDivision,
                                             reverbType, modTremDivision, outputDither, engineQuality, engineOversampling };
    if (switches.count (index) > 0) return Kind::switchButton;
    if (segmentPairs.count (index) > 0) return Kind::segments;
    if (choiceBoxes.count (index) > 0) return Kind::choiceBox;
    if (index == tempoBpm) return Kind::tempoField;
    return Kind::knob;
}

// Looks only at direct children, keeps only the visible ones that cast to `T`, and keeps child
// order. The segment checks index `buttons[0]` and `buttons[1]` by choice, so they depend on that
// order.
template <typename T>
std::vector<T*> visible (juce::Component& parent)
{
    std::vector<T*> found;
    for (auto* child : parent.getChildren())
        if (auto* t = dynamic_cast<T*> (child); t != nullptr && child->isVisible())
            found.push_back (t);
    return found;
}

// Returns the first direct child of type `T`, visible or not. If there is none, it throws instead
// of returning a dangling reference, so the test fails with an error.
template <typename T>
T& only (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* t = dynamic_cast<T*> (child))
            return *t;
    throw std::runtime_error ("no such child");
}

// Counts every host notification of the processor's parameters.
struct HostNotifications : juce::AudioProcessorListener
{
    // Stays zero when no control writes a parameter; `BuildingAControlWritesNoParameter` checks
    // exactly that.
    int count = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// One processor for all control tests; each test starts from the defaults.
struct ControlFixture : ::testing::Test
{
    // `static inline` members, so all tests in the suite share one library folder and one
    // processor. `SetUpTestSuite` creates the folder before the processor, and `TearDownTestSuite`
    // destroys the processor first, so the processor never outlives its folder.
    static inline std::unique_ptr<fenwa::test::TempFolder> library;
    static inline std::unique_ptr<FenwaProcessor> processor;
    FenwaLook look;

    static void SetUpTestSuite()
    {
        library = std::make_unique<fenwa::test::TempFolder>();
        processor = std::make_unique<FenwaProcessor> (library->folder);
    }

    static void TearDownTestSuite()
    {
        processor.reset();
        library.reset();
    }

    void SetUp() override
    {
        // Restores every parameter to its registry default, so values left by an earlier test
        // cannot leak into the next one.
        for (int i = 0; i < fenwa::parameterCount; ++i)
            processor->setValue (i, fenwa::registry()[(size_t) i].defaultValue);
    }

    // Default bounds are 180 by 180. `compact` selects the footer or pedal layout, whose caption
    // has zero height.
    std::unique_ptr<FenwaControl> make (int index, bool compact = false, juce::Rectangle<int> bounds = { 0, 0, 180, 180 })
    {
        auto control = std::make_unique<FenwaControl> (*processor, index, compact);
        control->setLookAndFeel (&look);
        control->setBounds (bounds);
        return control;
    }

    static float hostValue (int index)
    {
        // Reads the parameter's normalised 0..1 value and converts it back to the plain range, so
        // it can be compared with the processor's plain value.
        return processor->parameterState.getParameter (fenwa::registry()[(size_t) index].id)->convertFrom0to1 (
            processor->parameterState.getParameter (fenwa::registry()[(size_t) index].id)->getValue());
    }

    static void automate (int index, float value)
    {
        auto* parameter = processor->parameterState.getParameter (fenwa::registry()[(size_t) index].id);
        // Stands in for host automation: the plain value is converted to 0..1 and sent through
        // `setValueNotifyingHost`.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};
} // namespace

TEST_F (ControlFixture, EveryParameterGetsTheWidgetOfItsKind)
{
    // Every parameter is checked in both the normal and the compact layout.
    for (int index = 0; index < fenwa::parameterCount; ++index)
        for (bool compact : { false, true })
        {
            const auto& p = fenwa::registry()[(size_t) index];
            SCOPED_TRACE (p.id.toStdString() + (compact ? " compact" : ""));
            auto control = make (index, compact);
            const auto kind = expectedKind (index);

            EXPECT_EQ (control->getName(), p.label);
            const auto sliders = visible<juce::Slider> (*control);
            const auto boxes = visible<juce::ComboBox> (*control);
            const auto toggles = visible<juce::ToggleButton> (*control);
            const auto buttons = visible<juce::TextButton> (*control);
            // A knob and the tempo field each use exactly one slider; a segment pair uses exactly
            // two text buttons and nothing else.
            EXPECT_EQ (sliders.size(), kind == Kind::knob || kind == Kind::tempoField ? 1u : 0u);
            EXPECT_EQ (boxes.size(), kind == Kind::choiceBox ? 1u : 0u);
            EXPECT_EQ (toggles.size(), kind == Kind::switchButton ? 1u : 0u);
            EXPECT_EQ (buttons.size(), kind == Kind::segments ? 2u : 0u);

            auto& caption = only<juce::Label> (*control);
            EXPECT_EQ (caption.getHeight(), compact ? 0 : 28);

            if (! sliders.empty())
            {
                auto& s = *sliders.front();
                EXPECT_FLOAT_EQ ((float) s.getMinimum(), p.min);
                EXPECT_FLOAT_EQ ((float) s.getMaximum(), p.max);
                EXPECT_FLOAT_EQ ((float) s.getValue(), processor->value (index));
                // The slider carries style flags as component properties: `tempoField` only on the
                // tempo slider, `pedalKnob` only on compact knobs, `largeKnob` only on input trim,
                // amp master and output level, and `outputKnob` only on output level.
                EXPECT_EQ ((bool) s.getProperties()["tempoField"], kind == Kind::tempoField);
                EXPECT_EQ ((bool) s.getProperties()["pedalKnob"], compact && kind == Kind::knob);
                EXPECT_EQ (s.getSliderStyle(), kind == Kind::tempoField ? juce::Slider::LinearHorizontal : juce::Slider::RotaryVerticalDrag);
                EXPECT_EQ ((bool) s.getProperties()["largeKnob"], index == inputTrim || index == ampMaster || index == outputLevel);
                EXPECT_EQ ((bool) s.getProperties()["outputKnob"], index == outputLevel);
            }

            if (! boxes.empty())
            {
                // The item count equals the number of choices, and the selected index equals the
                // value cast to int, so choice parameters store a choice index starting at 0.
                EXPECT_EQ (boxes.front()->getNumItems(), p.choices.size());
                EXPECT_EQ (boxes.front()->getSelectedItemIndex(), (int) processor->value (index));
            }

            if (! buttons.empty())
            {
                EXPECT_EQ (buttons[0]->getButtonText(), p.choices[0]);
                EXPECT_EQ (buttons[1]->getButtonText(), p.choices[1]);
                EXPECT_EQ (buttons[0]->getProperties()["chrome"].toString(), "segment");
                // The parameter value picks which of the two segment buttons is toggled on.
                EXPECT_EQ (buttons[(size_t) processor->value (index)]->getToggleState(), true);
            }

            if (! toggles.empty())
            {
                EXPECT_EQ (toggles.front()->getToggleState(), processor->value (index) > 0.5f);
                // A compact switch is drawn as a footswitch, except for `globalBypass`.
                EXPECT_EQ ((bool) toggles.front()->getProperties()["footswitch"], compact && index != globalBypass);
            }
        }
}

TEST_F (ControlFixture, BuildingAControlWritesNoParameter)
{
    // Values away from the defaults, with the oversampling override that "engine.quality" would reset.
    const std::pair<int, float> settings[] { { engineQuality, 0.0f }, { engineOversampling, 3.0f }, { tempoSource, 1.0f },
                                             { visualAmpVariant, 2.0f }, { cabModel, 2.0f }, { cabMic1, 1.0f },
                                             { cabMic2, 2.0f }, { inputMode, 1.0f }, { ampGain, 7.5f }, { delayDivision, 3.0f } };
    // These values are set away from the defaults first, so a control that reset its parameter to
    // the default would show up in the comparison.
    for (auto [index, value] : settings)
        processor->setValue (index, value);

    const auto before = processor->values();
    HostNotifications notifications;
    processor->addListener (&notifications);

    for (int index = 0; index < fenwa::parameterCount; ++index)
        for (bool compact : { false, true })
        {
            SCOPED_TRACE (fenwa::registry()[(size_t) index].id.toStdString());
            auto control = make (index, compact);
            // Messages are pumped before and after the read-back, so writes posted asynchronously
            // by construction or by `timerCallback` are also caught.
            pumpMessages (1);
            control->timerCallback(); // the read-back
            pumpMessages (1);
            control.reset();
            // Compared after each control, so a failure names the parameter that caused it.
            EXPECT_EQ (processor->values(), before);
        }

    processor->removeListener (&notifications);
    // Without any host notification, and with `engineOversampling` still 3 even though
    // `engineQuality` is 0, no widget wrote a value, not even one equal to the current value.
    EXPECT_EQ (notifications.count, 0);
    EXPECT_EQ (processor->value (engineOversampling), 3.0f);
}

TEST_F (ControlFixture, WidgetsFollowHostAutomationAndWriteTheirParameter)
{
    for (int index = 0; index < fenwa::parameterCount; ++index)
    {
        const auto& p = fenwa::registry()[(size_t) index];
        SCOPED_TRACE (p.id.toStdString());
        auto control = make (index);
        const auto kind = expectedKind (index);
        // Parameters with scope "P" are host parameters: they are changed through automation and
        // also checked in the host state.
        const bool host = p.scope == "P";
        // A legal value other than the current one.
        const float other = p.range().snapToLegalValue (p.defaultValue == p.max ? p.min : p.max);
        // The midpoint of the range snapped to a legal value, for example 2 for a range of 0 to 4.
        // Choice boxes use it cast to int; switches and segments ignore it.
        const float another = p.range().snapToLegalValue (p.min + 0.5f * (p.max - p.min));

        // Outside change: host automation for host parameters, setValue for the others (read back at 10 Hz).
        if (host)
            automate (index, other);
        else
            processor->setValue (index, other);
        // Calling the read-back directly avoids waiting for the 10 Hz timer.
        control->timerCallback();

        switch (kind)
        {
            case Kind::knob:
            case Kind::tempoField:
            {
                auto& s = only<juce::Slider> (*control);
                EXPECT_FLOAT_EQ ((float) s.getValue(), other);
                // `sendNotificationSync` makes the control's listener run before the check below,
                // not later.
                s.setValue (another, juce::sendNotificationSync);
                break;
            }
            case Kind::switchButton:
            {
                auto& t = only<juce::ToggleButton> (*control);
                EXPECT_EQ (t.getToggleState(), other > 0.5f);
                t.setToggleState (other < 0.5f, juce::sendNotificationSync);
                break;
            }
            case Kind::choiceBox:
            {
                auto& box = only<juce::ComboBox> (*control);
                EXPECT_EQ (box.getSelectedItemIndex(), (int) other);
                box.setSelectedItemIndex ((int) another, juce::sendNotificationSync);
                break;
            }
            case Kind::segments:
            {
                auto buttons = visible<juce::TextButton> (*control);
                // For segments, `other` is 0 or 1, so it serves directly as the index of the
                // button that should be on.
                EXPECT_TRUE (buttons[(size_t) other]->getToggleState());
                EXPECT_FALSE (buttons[1 - (size_t) other]->getToggleState());
                // `triggerClick` posts the click, so messages are pumped before its toggle state
                // is checked.
                buttons[1 - (size_t) other]->triggerClick();
                pumpMessages (30);
                EXPECT_TRUE (buttons[1 - (size_t) other]->getToggleState());
                break;
            }
        }

        // The user's change reached the processor (and the host state for host parameters).
        const float expected = kind == Kind::switchButton ? (other < 0.5f ? 1.0f : 0.0f)
                             : kind == Kind::segments    ? 1.0f - other
                                                         : another;
        // The tolerance scales with the value: for 8500 it is 0.85, and for any value of magnitude
        // 1 or less it is 0.0001.
        EXPECT_NEAR (processor->value (index), expected, 1e-4f * std::max (1.0f, std::abs (expected)));
        if (host)
            EXPECT_NEAR (hostValue (index), expected, 1e-4f * std::max (1.0f, std::abs (expected)));
    }
}

TEST_F (ControlFixture, EnableRulesDimControlsThatHaveNoEffect)
{
    // `index` is the dimmed control and `by` the parameter that rules it. Setting `by` to
    // `disabling` dims the control; setting it to `enabling` brings it back.
    struct Rule { int index, by; float disabling, enabling; };
    const Rule rules[] { { inputImpedance, inputMode, 1.0f, 0.0f }, { delayTime, delaySync, 1.0f, 0.0f },
                         { modTremRate, modTremSync, 1.0f, 0.0f }, { modShimmer, reverbEnabled, 0.0f, 1.0f },
                         { outputCeiling, outputLimiter, 0.0f, 1.0f } };

    for (const auto& rule : rules)
    {
        SCOPED_TRACE (fenwa::registry()[(size_t) rule.index].id.toStdString());
        auto control = make (rule.index);
        auto& s = only<juce::Slider> (*control);

        processor->setValue (rule.by, rule.disabling);
        control->timerCallback();
        // A dimmed control is drawn at about 45 percent opacity, and its slider stops taking
        // input.
        EXPECT_NEAR (control->getAlpha(), 0.45f, 0.01f);
        EXPECT_FALSE (s.isEnabled());

        processor->setValue (rule.by, rule.enabling);
        control->timerCallback();
        EXPECT_FLOAT_EQ (control->getAlpha(), 1.0f);
        EXPECT_TRUE (s.isEnabled());
    }

    // The cabinet choice stays enabled, but its "Custom IR" entry cannot be picked.
    auto cabinet = make (cabModel);
    auto& box = only<juce::ComboBox> (*cabinet);
    EXPECT_TRUE (box.isEnabled());
    // `isItemEnabled` takes a ComboBox item ID, not an index: the entry with ID 4 is disabled
    // while the one with ID 3 stays selectable.
    EXPECT_FALSE (box.isItemEnabled (4));
    EXPECT_TRUE (box.isItemEnabled (3));
    EXPECT_EQ (box.getTooltip(), "Procedural development voicing. Original measured IRs are not installed.");
}

TEST_F (ControlFixture, ValueTextsAndTypedValues)
{
    struct Case { int index; float value; const char* text; };
    // Expected strings are UTF-8 escapes, hence `fromUTF8`. From 1000 Hz up, values are shown in
    // kHz with at least one decimal (8500 gives "8.5 kHz", 1234 gives "1.234 kHz", 1000 gives "1.0
    // kHz"). Below 1000 Hz they are shown as whole hertz, as with "80 Hz".
    const Case texts[] { { cabHighcut, 8500.0f, "8.5 kHz" }, { chorusHighcut, 7510.0f, "7.51 kHz" }, { delayHighcut, 1234.0f, "1.234 kHz" },
                         { chorusHighcut, 1000.0f, "1.0 kHz" }, { chorusHighcut, 20000.0f, "20.0 kHz" }, { cabLowcut, 80.0f, "80 Hz" },
                         { inputImpedance, 1.0f, "1 M\xce\xa9" }, { inputImpedance, 0.47f, "0.47 M\xce\xa9" },
                         { inputImpedance, 2.2f, "2.20 M\xce\xa9" }, { delayTime, 375.0f, "375 ms" }, { inputTrim, 2.4f, "2.4 dB" },
                         { ampGain, 4.8f, "4.8" }, { chorusRate, 0.8f, "0.80 Hz" }, { tempoBpm, 120.0f, "120.0 BPM" } };

    for (const auto& c : texts)
    {
        auto control = make (c.index);
        EXPECT_EQ (only<juce::Slider> (*control).getTextFromValue (c.value), juce::String::fromUTF8 (c.text));
    }

    auto highcut = make (chorusHighcut);
    auto& s = only<juce::Slider> (*highcut);
    // The typed text is parsed with its unit, so "1.5 kHz" becomes 1500 before the synchronous
    // write.
    s.setValue (s.getValueFromText ("1.5 kHz"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->value (chorusHighcut), 1500.0f);
    EXPECT_EQ (s.getTextFromValue (s.getValue()), "1.5 kHz");

    const auto tooltip = s.getTooltip();
    // Unparseable text returns the current value, so the slider keeps its value, and the tooltip
    // switches to an error message. The next successful parse restores the earlier tooltip.
    EXPECT_DOUBLE_EQ (s.getValueFromText ("loud"), s.getValue());
    EXPECT_EQ (s.getTooltip(), juce::String::fromUTF8 ("Invalid value \xe2\x80\x94 enter a number and a supported unit."));
    s.getValueFromText ("2 kHz");
    EXPECT_EQ (s.getTooltip(), tooltip);
}

TEST_F (ControlFixture, TempoFieldTypingSwitchesToInternalTempo)
{
    // Sized like the footer's tempo field; the test first checks that the tempo source starts at
    // 0.
    auto control = make (tempoBpm, true, { 0, 0, 130, 48 });
    auto& s = only<juce::Slider> (*control);
    ASSERT_EQ (processor->value (tempoSource), 0.0f);

    // Parsing itself writes the tempo source: invalid text leaves it at 0, while a valid number
    // both returns the value and sets the source to 1.
    s.getValueFromText ("fast");
    EXPECT_EQ (processor->value (tempoSource), 0.0f);
    EXPECT_DOUBLE_EQ (s.getValueFromText ("98"), 98.0);
    EXPECT_EQ (processor->value (tempoSource), 1.0f);
}

TEST_F (ControlFixture, CaptionsAndLayout)
{
    EXPECT_EQ (only<juce::Label> (*make (ampEnabled)).getText(), "AMPLIFIER");
    EXPECT_EQ (only<juce::Label> (*make (chorusEnabled)).getText(), "CHORUS");
    EXPECT_EQ (only<juce::Label> (*make (inputTrim)).getText(), "INPUT LEVEL");

    // Too short for more than the caption.
    auto shortControl = make (ampGain, false, { 0, 0, 100, 20 });
    // At 20 pixels tall, the caption takes the whole height and the slider gets none.
    EXPECT_EQ (only<juce::Label> (*shortControl).getHeight(), 20);
    EXPECT_EQ (only<juce::Slider> (*shortControl).getHeight(), 0);

    // The segment pair of the footer's input mode.
    auto mode = make (inputMode, true, { 0, 0, 218, 48 });
    auto buttons = visible<juce::TextButton> (*mode);
    // In a 218 by 48 compact control, each button is 103 by 38 at y 5: the first at x 4, the
    // second at x 109, with a 2-pixel gap between them.
    EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (4, 5, 103, 38));
    EXPECT_EQ (buttons[1]->getBounds(), juce::Rectangle<int> (109, 5, 103, 38));

    // The footswitch takes the whole height of its control, the pill switch 80 x 40.
    auto pedal = make (delayEnabled, true, { 0, 0, 128, 55 });
    // 80 wide and centred, (128 - 80) / 2 = 24, and as tall as the control; the bypass switch is
    // centred both ways, at (82 - 80) / 2 = 1 and (48 - 40) / 2 = 4.
    EXPECT_EQ (only<juce::ToggleButton> (*pedal).getBounds(), juce::Rectangle<int> (24, 0, 80, 55));
    auto bypass = make (globalBypass, true, { 0, 0, 82, 48 });
    EXPECT_EQ (only<juce::ToggleButton> (*bypass).getBounds(), juce::Rectangle<int> (1, 4, 80, 40));
}

// Paints controls of every kind as the pages place them; the picture goes to the file named by FENWA_CONTROL_SHEET.
TEST_F (ControlFixture, ControlSheet)
{
    // Input mode 1 is the disabling value in the enable-rule table, so the impedance knob is
    // painted dimmed.
    processor->setValue (inputMode, 1.0f); // dims the impedance knob
    struct Placed { int index; bool compact; juce::Rectangle<int> bounds; };
    const Placed placed[] { { inputTrim, false, { 20, 20, 175, 194 } }, { inputImpedance, false, { 210, 30, 180, 180 } },
                            { ampMaster, false, { 400, 20, 156, 192 } }, { outputLevel, false, { 570, 10, 220, 244 } },
                            { ampEnabled, false, { 810, 40, 100, 65 } }, { inputMode, false, { 920, 40, 222, 115 } },
                            { cabModel, false, { 1160, 40, 208, 82 } }, { ampChannel, false, { 810, 160, 190, 90 } },
                            { reverbType, false, { 1010, 160, 185, 185 } }, { gateThreshold, true, { 20, 270, 120, 135 } },
                            { delayEnabled, true, { 150, 300, 128, 55 } }, { chorusEnabled, true, { 290, 300, 128, 55 } },
                            { globalBypass, true, { 430, 303, 82, 48 } }, { inputMode, true, { 520, 303, 218, 48 } },
                            { tempoBpm, true, { 750, 303, 130, 48 } }, { tempoSource, true, { 890, 303, 132, 48 } },
                            { visualAmpVariant, true, { 20, 420, 422, 50 } }, { engineQuality, true, { 460, 420, 350, 50 } },
                            { outputCeiling, false, { 830, 380, 175, 146 } }, { outputMono, false, { 1020, 380, 175, 146 } } };

    juce::Component sheet;
    sheet.setBounds (0, 0, 1400, 540);
    std::vector<std::unique_ptr<FenwaControl>> controls;
    for (const auto& p : placed)
    {
        controls.push_back (make (p.index, p.compact, p.bounds));
        if (p.index == reverbType)
            controls.back()->setKnobStyle (94.0f, true);
        sheet.addAndMakeVisible (*controls.back());
    }
    sheet.setLookAndFeel (&look);

    // The image starts cleared and is filled with the canvas colour, so dimmed, translucent
    // controls are judged against the real background.
    juce::Image image (juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (fenwa::canvasColour);
        sheet.paintEntireComponent (g, false);
    }
    for (auto& c : controls)
        c->setLookAndFeel (nullptr);
    sheet.setLookAndFeel (nullptr);

    // The dimmed impedance knob is paler than the trim knob beside it.
    auto meanBrightness = [&] (juce::Rectangle<int> r)
    {
        float sum = 0.0f;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / (float) (r.getWidth() * r.getHeight());
    };
    // Both 80 by 80 areas sit at y 80: x 260 lies inside the impedance control (x 210 to 390), and
    // x 67 inside the trim control (x 20 to 195).
    EXPECT_GT (meanBrightness ({ 260, 80, 80, 80 }), meanBrightness ({ 67, 80, 80, 80 }));

    // The sheet is written only when the environment variable names a file.
    if (const auto path = juce::SystemStats::getEnvironmentVariable ("FENWA_CONTROL_SHEET", {}); path.isNotEmpty())
    {
        juce::File file (path);
        // JUCE's `FileOutputStream` writes after any existing content, so the old file is deleted
        // first to leave a single fresh PNG.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
